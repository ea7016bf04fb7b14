/*
 * Checks which path CDataFolders returns for a numeric id, which folders its construction leaves
 * on disk, and how the platform's documents folder is found. The tests run against the fixture's
 * temporary home, so the expected paths are built from m_home. The documents folder depends on two
 * inputs that the tests vary: the XDG_DOCUMENTS_DIR variable and the user-dirs.dirs file. Both
 * must be in place before the call or construction under test.
 */
#include "app/DataFolders.h"
#include "platform/Places.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{

class DataFoldersTest : public testsupport::TempHomeTest
{
protected:
    // Only builds the path; the folder itself may be absent, as after remove_all below.
    std::filesystem::path Documents() const { return m_home.Root() / "home" / "Documents"; }
};

TEST_F(DataFoldersTest, PathsByIdAndFoldersOnDisk)
{
    const CDataFolders folders;
    const std::string root = (Documents() / "Messungen").string();
    struct Case
    {
        int id;
        std::string path;
        // True demands a directory on disk after construction; false leaves the disk unchecked in
        // the loop.
        bool folder;
    };
    const Case cases[] = {
        {0, root + "/Config", true},
        {1000, root + "/Nachhallzeit", true},
        {1001, root + "/Pegel", true},
        {1003, root + "/Config/default.cal", false},
        {1004, root + "/Screenshots", true},
        {1005, root + "/DIN15905_autolog", true},
        {1006, root + "/Temp", true},
        {1007, root + "/SPL_longterm", true},
        {1008, root + "/Waves", true},
        {1009, root + "/Trittschall", true},
        {1010, root + "/Remote_CMD", true},
        // Ids outside the table: the data root with its separator.
        {3, root + "/", false},
        {-1, root + "/", false},
        {1011, root + "/", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(folders.GetPath(c.id), c.path) << c.id;
        if (c.folder)
        {
            EXPECT_TRUE(std::filesystem::is_directory(c.path)) << c.path;
        }
    }
    // Id 1003 yields a path only: construction makes Config but puts no file in it.
    EXPECT_FALSE(std::filesystem::exists(root + "/Config/default.cal"));
}

TEST_F(DataFoldersTest, ProgramSettingsFileIsNextToTheProgram)
{
    ::setenv("XDG_DOCUMENTS_DIR", (m_home.Root() / "elsewhere").c_str(), 1);
    const CDataFolders folders;
    // Id 1002 is missing from the table above because its path does not lie under the documents
    // folder, so redirecting that folder must not move it.
    EXPECT_EQ(folders.GetPath(1002), (platform::ProgramFolder() / "default.cal").string());
    EXPECT_EQ(platform::ProgramFolder(), std::filesystem::canonical("/proc/self/exe").parent_path());
}

TEST_F(DataFoldersTest, SecondConstructionKeepsWhatIsThere)
{
    {
        // The inner scope ends this object before the file is placed, so the second constructor
        // meets folders already in use.
        const CDataFolders first;
    }
    const auto temp = Documents() / "Messungen" / "Temp" / "keep.wav";
    std::filesystem::create_directories(temp.parent_path());
    {
        std::ofstream(temp) << "x";
    }
    const CDataFolders second;
    EXPECT_TRUE(std::filesystem::exists(temp));
}

TEST_F(DataFoldersTest, MissingDocumentsFolderIsMadeWithTheDataFolders)
{
    // A fresh account without "~/Documents": the program still gets somewhere to keep its data.
    std::filesystem::remove_all(Documents());
    const CDataFolders folders;
    EXPECT_EQ(folders.GetPath(1006), (Documents() / "Messungen" / "Temp").string());
    EXPECT_TRUE(std::filesystem::is_directory(Documents() / "Messungen" / "Temp"));
    EXPECT_TRUE(std::filesystem::is_directory(Documents() / "Messungen" / "Config"));
}

TEST_F(DataFoldersTest, DocumentsFolderFromUserDirsFile)
{
    ::unsetenv("XDG_DOCUMENTS_DIR");
    std::filesystem::create_directories(m_home.ConfigHome());
    {
        std::ofstream dirs(m_home.ConfigHome() / "user-dirs.dirs");
        // $HOME is written literally, so the reader has to expand it, and also pass over the
        // comment and the desktop entry.
        dirs << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
             << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    }
    EXPECT_EQ(platform::DocumentsFolder(), m_home.Root() / "home" / "Dokumente");
    // The second call must notice that the file is gone, so an answer kept from the first would
    // fail here.
    std::filesystem::remove(m_home.ConfigHome() / "user-dirs.dirs");
    EXPECT_EQ(platform::DocumentsFolder(), m_home.Root() / "home" / "Documents");
}

// A pipe in the file's place held start-up before any window; a link to /dev/zero grew memory
// without end. Neither is read: the documents folder falls back to its default at once.
TEST_F(DataFoldersTest, ASpecialFileAsUserDirsIsNotRead)
{
    ::unsetenv("XDG_DOCUMENTS_DIR");
    std::filesystem::create_directories(m_home.ConfigHome());
    const std::filesystem::path dirs = m_home.ConfigHome() / "user-dirs.dirs";
    // Opening a pipe for reading normally blocks until a writer appears, and none does here, so a
    // regression would hang rather than fail.
    ASSERT_EQ(::mkfifo(dirs.c_str(), 0600), 0);
    EXPECT_EQ(platform::DocumentsFolder(), m_home.Root() / "home" / "Documents");
    std::filesystem::remove(dirs);
    std::filesystem::create_symlink("/dev/zero", dirs);
    EXPECT_EQ(platform::DocumentsFolder(), m_home.Root() / "home" / "Documents");
    std::filesystem::remove(dirs);
    {
        std::ofstream big(dirs);
        // The entry is valid and comes first, so reading even the start of the file would give
        // Dokumente; getting Documents shows the size alone rules it out.
        big << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    }
    // Extends the closed file with zero bytes to 1,048,576 bytes.
    std::filesystem::resize_file(dirs, 1 << 20);  // far larger than a list of a few folders
    EXPECT_EQ(platform::DocumentsFolder(), m_home.Root() / "home" / "Documents");
    std::filesystem::remove(dirs);
}

}  // namespace
