// An allocator that places every block on a 64-byte boundary (a cache line, and the widest vector
// load the transforms use), so that the rows of a block whose length is a multiple of 16 floats all
// start aligned. The FFT buffers of the engine use it.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

template <class T>
struct AlignedAllocator
{
    using value_type = T;
    static constexpr std::size_t kAlignment = 64;

    AlignedAllocator() noexcept = default;
    template <class U>
    AlignedAllocator(const AlignedAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(::operator new (count * sizeof(T), std::align_val_t{kAlignment}));
    }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete (p, std::align_val_t{kAlignment}); }

    template <class U>
    bool operator==(const AlignedAllocator<U>&) const noexcept
    {
        return true;
    }
};

// A growable array of samples for the transforms, 64-byte aligned.
template <class T>
using AlignedVector = std::vector<T, AlignedAllocator<T>>;
