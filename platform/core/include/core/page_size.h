// The system's memory page: the unit in which mappings are given pages,
// advised and handed back.
#pragma once

#include <cstddef>

#include <unistd.h>

namespace core {

inline std::size_t PageSize() {
    static const std::size_t page = [] {
        const long p = ::sysconf(_SC_PAGESIZE);
        return p > 0 ? std::size_t(p) : std::size_t{4096};
    }();
    return page;
}

}  // namespace core
