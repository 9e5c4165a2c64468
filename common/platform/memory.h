// Memory: the available physical memory and locked memory that bypasses paging.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// Available physical memory in bytes (GlobalMemoryStatusEx on Windows, MemAvailable
// of /proc/meminfo on Linux); 0 when it cannot be had.
std::uint64_t AvailablePhysicalMemory();

// Committed read-write memory of n bytes, locked in physical memory when the system
// allows it (VirtualAlloc + VirtualLock; mmap + mlock). A refused lock is ignored.
// nullptr when the memory itself cannot be had.
void* AllocateLockedMemory(std::size_t n);
void FreeLockedMemory(void* memory, std::size_t n);

}  // namespace plat
