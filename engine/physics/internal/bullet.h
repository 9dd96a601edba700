#pragma once
// Bullet's collision headers, for the physics module's sources only. Some of Bullet's inline
// code trips GCC's optimised-build uninitialised-value analysis; that is not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <btBulletCollisionCommon.h>
#pragma GCC diagnostic pop
