#include "kernels/ParallelWork.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include <omp.h>

namespace ombrelix {

namespace {

std::atomic<bool> followLoad{true};

// Cores not kept busy by the runnable threads of the last minute, at least 1.
int ReadIdleCores()
{
    const int cores = omp_get_num_procs();
    double load = 0.0;
    if (getloadavg(&load, 1) != 1) {
        return cores;
    }
    return std::max(1, cores - static_cast<int>(std::lround(load)));
}

// The same, read again at most once a second: the loops of one tracking step ask for it
// hundreds of times, and the one-minute average hardly moves in between.
std::atomic<int> idleCores{0};
std::atomic<long long> idleCoresReadAt{0};

int IdleCores()
{
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    const int known = idleCores.load(std::memory_order_relaxed);
    if (known > 0 && now - idleCoresReadAt.load(std::memory_order_relaxed) < 1000) {
        return known;
    }
    const int cores = ReadIdleCores();
    idleCores.store(cores, std::memory_order_relaxed);
    idleCoresReadAt.store(now, std::memory_order_relaxed);
    return cores;
}

} // namespace

int ThreadsFor(long long work, long long perThread)
{
    long long threads = perThread > 0 ? work / perThread : 1;
    threads = std::min<long long>(threads, omp_get_max_threads());
    if (threads > 1 && followLoad.load(std::memory_order_relaxed)) {
        threads = std::min<long long>(threads, IdleCores());
    }
    return static_cast<int>(std::max(1LL, threads));
}

void SetThreadsFollowLoad(bool on)
{
    followLoad.store(on, std::memory_order_relaxed);
}

}
