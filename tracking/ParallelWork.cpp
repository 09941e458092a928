/*
 * Picks a thread count for a job: one thread per perThread units of work, capped by OpenMP's
 * maximum and, while the process-wide flag is on, by the cores the load average leaves idle.
 */
#include "tracking/ParallelWork.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include <omp.h>

namespace ombrelix {

namespace {

std::atomic<bool> followLoad{true};

// Cores not kept busy by the runnable threads of the last minute, at least 1.
int IdleCores()
{
    const int cores = omp_get_num_procs();
    double load = 0.0;
    if (getloadavg(&load, 1) != 1) {
        return cores;
    }
    return std::max(1, cores - static_cast<int>(std::lround(load)));
}

} // namespace

int ThreadsFor(long long work, long long perThread)
{
    // A perThread of 0 or less gives one thread; work below perThread gives 0 here, which the last
    // line raises to 1.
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
