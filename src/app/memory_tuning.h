#pragma once

// How the process's heap treats large blocks (map pictures, decoded images).
namespace MemoryTuning {

// Blocks of 512 KiB and more come from and go back to the system directly.
// glibc otherwise raises its threshold for that after the first large block
// is freed; pictures painted on pool threads then stay in those threads'
// heaps once freed (about 20 MiB more after a few drags of the map).
// Call first thing in main().
void apply();

} // namespace MemoryTuning
