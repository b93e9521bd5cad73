#pragma once
// The peak resident memory of the benchmark's process, from the kernel's
// high-water mark, and its reset, so that each measured step has its own.
#include <fstream>
#include <string>

namespace benchsupport {

inline void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

inline double peakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;  // kB
    return 0;
}

} // namespace benchsupport
