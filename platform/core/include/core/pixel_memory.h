// Memory for pixels, of the core's bitmaps and of the platform's DIB
// sections: zeroed, as the platform hands it out (unless the caller will
// overwrite it), and cheap to get again at the size just given back.
#pragma once

#include <cstddef>

#include <cstdint>

namespace core {

struct PixelMemory {
    std::uint8_t* data = nullptr;   // null when the memory could not be had
    std::size_t size = 0;   // bytes asked for
    std::size_t capacity = 0;  // bytes reserved; what Release needs back
    bool lent = false;  // the caller's memory (SectionBytes): never released
};

enum class PixelFill {
    kZeroed,
    // The caller writes every byte before anything reads one: a kept block
    // is handed out as it is, holding the pixels of the section that left it.
    kOverwritten,
};

// `size` bytes, zeroed unless the caller overwrites them. Large blocks are
// mapped on their own and the last one given back is kept for the next of
// about its size, so that repeating a picture of the same size neither
// faults its pages in again nor clears them on one thread: a kept block is
// cleared by all cores, or not at all for kOverwritten.
PixelMemory AcquirePixelMemory(std::size_t size, PixelFill fill = PixelFill::kZeroed);
void ReleasePixelMemory(const PixelMemory& memory);

// Gives the kept block back to the system, so a test starts with none.
void DropKeptPixelMemory();

// Refuses sections of more than `bytes` from now on, as if their memory
// could not be had (SIZE_MAX, the start value: no limit). Lets tests reach
// the limits of the 31-bit section sizes with small pictures.
void LimitPixelMemory(std::size_t bytes);

// Lets the next `grants` acquisitions of any size through and refuses every
// one after them, as if their memory could not be had (SIZE_MAX, the start
// value: no such limit). Lets tests run out of memory between two
// acquisitions of the same size, such as a result and the image it is
// drawn in.
void LimitPixelMemoryGrants(std::size_t grants);

}  // namespace core
