// Appending 100,000 records through the table component: to a table with one character key
// index (the key inserted into the B-tree with every post) and, in the same run, to the same
// table without an index. Exclusive access, as the tracker opens its tables; records per second.
// The indexed appends run again opened deny-write (readers may be beside: every append is one
// update of the index, its pages written when it ends) and shared (every append takes the index
// lock and reads the header as well).
#include "../tests/dbf/index/NtxTestSupport.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kRecords = 100000;

void AppendRecords(benchmark::State& state, bool withIndex, uint32_t accessMode)
{
    std::mt19937 random(5);
    for (auto _ : state) {
        state.PauseTiming();
        TScratchFolder folder;
        const std::string tablePath = folder.File("codes.dbf");
        const std::string indexPath = folder.File("codes.ntx");
        WriteWholeFile(tablePath, TTestTable({{"CODE", 'C', 10}, {"N", 'N', 6}}).Bytes());
        TNtxOptions options;
        options.KeySize = 10;
        options.KeyExpression = "CODE";
        WriteWholeFile(indexPath, BuildNtx(options, {}));
        auto table = std::make_unique<TXbDBFNTX>(nullptr);
        RegisterDBFIndexClasses();
        table->DBFFileName = tablePath;
        table->AccessMode().SetAccessMode(accessMode | TAccessMode::kOpenReadWrite);
        table->FastPostRecord = true;
        if (withIndex) {
            auto* index = static_cast<TXbNTXIndex*>(table->Indexes().Add());
            index->SetNTXFileName(indexPath);
        }
        table->Open();
        TField* code = table->FieldByName("CODE");
        TField* number = table->FieldByName("N");
        state.ResumeTiming();
        for (int i = 0; i < kRecords; ++i) {
            table->Append();
            code->SetAsString("K" + std::to_string(random() % 100000000));
            number->SetAsInteger(i);
            table->Post();
        }
        // Closing writes what the table and its index still hold.
        table->Close();
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(kRecords) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void BM_AppendWithIndex(benchmark::State& state) { AppendRecords(state, true, TAccessMode::kShareExclusive); }
void BM_AppendWithoutIndex(benchmark::State& state) { AppendRecords(state, false, TAccessMode::kShareExclusive); }
void BM_AppendWithIndexDenyWrite(benchmark::State& state)
{
    AppendRecords(state, true, TAccessMode::kShareDenyWrite);
}
void BM_AppendWithIndexShared(benchmark::State& state) { AppendRecords(state, true, TAccessMode::kShareDenyNone); }

BENCHMARK(BM_AppendWithoutIndex)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AppendWithIndex)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AppendWithIndexDenyWrite)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AppendWithIndexShared)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
