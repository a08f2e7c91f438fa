#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "game/player/Log.h"
#include "game/player/PlayerContactList.h"
#include "support/AllocationRecord.h"

namespace
{
constexpr unsigned contact_count = 1000;
// Events logged before the queue is taken.
constexpr unsigned events_per_batch = 4096;

// Contacts in sensor order: random places within 20 km, a mix of
// dispositions, none an object that exists.
std::vector<qcContact> Contacts()
{
    KcRandom random(7411);
    std::vector<qcContact> contacts(contact_count);
    unsigned id = 0x01000000;
    for (qcContact& contact : contacts) {
        contact.m_id = ++id;
        contact.m_relative_position = KcGenericVector<float>(random.Float(-20000, 20000), random.Float(-20000, 20000),
                                                             random.Float(-20000, 20000));
        contact.m_range = QApproximateDistance(contact.m_relative_position);
        contact.m_disposition = id % 5;
        contact.m_flags = contact.m_disposition < 2 ? 0x14 : contact.m_disposition == 2 ? 0x12 : 0x11;
        contact.m_signal = 1;
    }
    return contacts;
}

// One refresh as the sensor gives it: every contact, then the sort, the
// target found again and the nearest Lagrange point.
void BM_ContactListUpdate(benchmark::State& state)
{
    const std::vector<qcContact> contacts = Contacts();
    qcPlayerContactList* list = qcPlayerContactList::Create();
    auto refresh = [&] {
        list->PreProcess();
        for (const qcContact& contact : contacts)
            list->Process(contact);
        list->PostProcess();
    };
    refresh();
    list->TargetSim(contacts[contact_count / 2].m_id);
    refresh();
    const unsigned long before = g_allocations.load();
    for (auto _ : state) {
        refresh();
        benchmark::DoNotOptimize(list->Target());
    }
    state.counters["allocations_per_tick"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before) / state.iterations());
    qcPlayerContactList::Destroy();
}
BENCHMARK(BM_ContactListUpdate);

// The reference: the same records copied into a warm vector and sorted by
// range.
void BM_ContactCopyAndSort(benchmark::State& state)
{
    const std::vector<qcContact> contacts = Contacts();
    std::vector<qcContact> sorted;
    sorted.reserve(contact_count);
    const unsigned long before = g_allocations.load();
    for (auto _ : state) {
        sorted.clear();
        sorted.insert(sorted.end(), contacts.begin(), contacts.end());
        std::sort(sorted.begin(), sorted.end(),
                  [](const qcContact& a, const qcContact& b) { return a.m_range < b.m_range; });
        benchmark::DoNotOptimize(sorted.data());
    }
    state.counters["allocations_per_tick"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before) / state.iterations());
}
BENCHMARK(BM_ContactCopyAndSort);

// A refusal without text: the entry queued for the message line. The queue
// is taken as the HUD takes it (outside the timing), so that, as in flight,
// it stays at the size it once grew to.
void BM_LogEvent(benchmark::State& state)
{
    qcLog* log = qcLog::Create();
    KcString text;
    bool alert = false;
    unsigned logged = 0;
    for (auto _ : state) {
        log->LogEvent(qcLog::E_ZoomEnabled);
        if (++logged == events_per_batch) {
            state.PauseTiming();
            while (log->GetMessage(text, alert)) {
            }
            log->Tick();
            logged = 0;
            state.ResumeTiming();
        }
    }
    qcLog::Destroy();
}
BENCHMARK(BM_LogEvent);

// The reference: the same entry appended to a vector kept at its size.
void BM_LogEntryPushBack(benchmark::State& state)
{
    std::vector<qcLog::sEntry> entries;
    unsigned sequence = 0;
    for (auto _ : state) {
        qcLog::sEntry entry;
        entry.m_time = KnTimeWin32::GameTime() + sequence++;
        entry.m_event = qcLog::E_ZoomEnabled;
        entries.push_back(entry);
        benchmark::DoNotOptimize(entries.data());
        if (entries.size() == events_per_batch) {
            state.PauseTiming();
            entries.clear();
            sequence = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_LogEntryPushBack);
}  // namespace
