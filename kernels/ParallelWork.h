#pragma once

namespace ombrelix {

// How many OpenMP threads a parallel loop of `work` units is worth when each thread
// should have at least `perThread` units. 1 (run the loop on the calling thread) for a
// small loop; never more than OpenMP's limit, nor more than the cores the machine's load
// leaves idle. Waking a team costs more than a small loop gains, and on a busy machine
// a team waits for cores and its idle threads spin against the work. The trackers'
// results never depend on the answer. Use as `num_threads(t) if (t > 1)`.
int ThreadsFor(long long work, long long perThread);

// Whether ThreadsFor heeds the machine's load (on by default). Tests that need a given
// number of threads turn it off.
void SetThreadsFollowLoad(bool on);

}
