// The JACK servers' shared registry (/dev/shm/jack-shm-registry) has room for eight servers. A
// server that dies without leaving (killed, or killed after not ending in time) keeps its place,
// and jackd only reclaims a place registered under its own name; the tests' servers all have
// names of their own, so eight such deaths would leave every later test without a server.
#pragma once

namespace testsupport
{

// Frees the places of servers whose process no longer exists, under the registry's own lock. A
// registry of another layout, or none, is left as it is. Returns the number of places freed.
int ClearDeadJackServers();

}  // namespace testsupport
