// The report library's hot paths: template compression and expansion, the
// template stream and page file readers, and expression evaluation.
#include "print/core/Expression.h"
#include "print/core/LZH.h"
#include "print/core/TemplateStream.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <string>

namespace {

// A report template of `lines` lines of six cells with field references,
// a title line and a merged block, as the designer makes them.
std::unique_ptr<TReportModel> Template(int lines) {
    auto m = std::make_unique<TReportModel>();
    static const char* const names[] = {"#qxv.品名", "#qxv.规格", "#qxv.数量", "#qxv.单价", "#qxv.金额", "#qxv.备注"};
    for (int i = 0; i < lines; ++i) {
        TReportLine* l = m->AddLine();
        l->CreateCells(m->LeftMarginPx, 6, 616);
        for (int k = 0; k < 6; ++k) l->Cell(k)->SetCellText(i == 0 ? "销售单" : names[k]);
    }
    if (lines > 3) m->Line(1)->Cell(0)->AddSlave(m->Line(2)->Cell(0));
    m->UpdateLayout();
    return m;
}

// Builds a model, writes it to a memory stream and returns the bytes, so the benchmarks can
// prepare their input outside the timed loop.
Bytes TemplateBytes(int lines) {
    TMemoryStream s;
    Template(lines)->SaveToStream(s);
    return s.Data();
}

// About 32 KB of template stream.
const Bytes& Template32K() {
    static const Bytes b = [] {
        Bytes t = TemplateBytes(20);
        // Forces exactly 32,768 bytes: a shorter stream is filled up with zeros and a longer one
        // is cut. The result serves as compressor input, not as a template to load.
        t.resize(32 * 1024, 0);
        return t;
    }();
    return b;
}

// About 1 MB of template streams back to back, for throughput.
const Bytes& TemplateMegabyte() {
    // Whole copies are added until the size reaches 1,048,576 bytes, so the last copy can run past
    // that mark. The rates below therefore use the real size.
    static const Bytes b = [] {
        Bytes t;
        const Bytes one = TemplateBytes(40);
        while (t.size() < (1u << 20)) t.insert(t.end(), one.begin(), one.end());
        return t;
    }();
    return b;
}

// The input is built on the first call of Template32K(), ahead of the loop, so only compression is
// timed.
void BM_Compress32K(benchmark::State& state) {
    const Bytes& in = Template32K();
    for (auto _ : state) benchmark::DoNotOptimize(CompressBytes(in));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Compress32K)->Unit(benchmark::kMillisecond);

void BM_Expand32K(benchmark::State& state) {
    const Bytes packed = CompressBytes(Template32K());
    for (auto _ : state) benchmark::DoNotOptimize(DecompressBytes(packed));
    // The rate counts expanded bytes, not packed ones, so it can be set beside the compression
    // figure for the same input.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Template32K().size()));
}
BENCHMARK(BM_Expand32K)->Unit(benchmark::kMillisecond);

void BM_CompressMegabyte(benchmark::State& state) {
    const Bytes& in = TemplateMegabyte();
    for (auto _ : state) benchmark::DoNotOptimize(CompressBytes(in));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_CompressMegabyte)->Unit(benchmark::kMillisecond);

void BM_ExpandMegabyte(benchmark::State& state) {
    // Packing is done once before the loop; the iterations time expansion alone.
    const Bytes packed = CompressBytes(TemplateMegabyte());
    for (auto _ : state) benchmark::DoNotOptimize(DecompressBytes(packed));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TemplateMegabyte().size()));
}
BENCHMARK(BM_ExpandMegabyte)->Unit(benchmark::kMillisecond);

// The opposite case to the template streams: random bytes offer next to no repeats to a
// compressor. The fixed seed gives the same input in each run.
void BM_CompressRandom(benchmark::State& state) {
    Bytes in(1u << 20);
    std::mt19937 rng(1);
    for (auto& x : in) x = static_cast<std::uint8_t>(rng());
    for (auto _ : state) benchmark::DoNotOptimize(CompressBytes(in));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_CompressRandom)->Unit(benchmark::kMillisecond);

// Compressing the stream of a 500-line template, as saving a style does.
void BM_Compress500LineTemplate(benchmark::State& state) {
    const Bytes in = TemplateBytes(500);
    std::size_t packed = 0;
    for (auto _ : state) {
        const Bytes out = CompressBytes(in);
        // The size is carried out of the loop for the counters. The input never changes, so the
        // last iteration's value stands for the run.
        packed = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(in.size());
    state.counters["packed"] = static_cast<double>(packed);
}
BENCHMARK(BM_Compress500LineTemplate)->Unit(benchmark::kMillisecond);

// One model is loaded again and again, each time from a new stream that starts at the first byte.
// Making that stream is part of the measured time.
void BM_ReadTemplate500Lines(benchmark::State& state) {
    const Bytes stream = TemplateBytes(500);
    TReportModel m;
    for (auto _ : state) {
        TMemoryStream s(stream);
        benchmark::DoNotOptimize(m.LoadFromStream(s));
    }
    state.counters["bytes"] = static_cast<double>(stream.size());
}
BENCHMARK(BM_ReadTemplate500Lines)->Unit(benchmark::kMillisecond);

void BM_WriteTemplate500Lines(benchmark::State& state) {
    // The model is built before the loop, so the iterations time only the writing.
    auto m = Template(500);
    TMemoryStream s;
    for (auto _ : state) benchmark::DoNotOptimize(m->SaveToStream(s));
}
BENCHMARK(BM_WriteTemplate500Lines)->Unit(benchmark::kMillisecond);

// Times expansion and loading together. The difference from BM_ReadTemplate500Lines shows what
// reading a compressed template adds.
void BM_ReadCompressedTemplate500Lines(benchmark::State& state) {
    const Bytes packed = CompressBytes(TemplateBytes(500));
    TReportModel m;
    for (auto _ : state) {
        TMemoryStream s(DecompressBytes(packed));
        benchmark::DoNotOptimize(m.LoadFromStream(s));
    }
}
BENCHMARK(BM_ReadCompressedTemplate500Lines)->Unit(benchmark::kMillisecond);

// Uses the page writer, SavePageToStream, where the template benchmarks use SaveToStream.
void BM_WritePage40Lines(benchmark::State& state) {
    auto m = Template(40);
    TMemoryStream s;
    for (auto _ : state) m->SavePageToStream(s);
}
BENCHMARK(BM_WritePage40Lines)->Unit(benchmark::kMicrosecond);

// Twenty terms over field values, parsed and evaluated as the report data
// set does for every record.
void BM_Expression20Terms(benchmark::State& state) {
    const std::string text =
        "QTY*PRICE + TAX*2 - DISC/4 + 1.5*QTY - PRICE + 3 + QTY*0.5 - TAX + 10*DISC + 7 - PRICE/2 + QTY + 1 + 2 + 3 + "
        "4 + 5 + 6 + 7 + 8";
    // Stands in for the record's fields. A name other than the first three gets 0.05, which in
    // this text is DISC. TAX is an integer literal, so the expression mixes number types.
    const IdentifierResolver fields = [](const std::string& name, TgpParameterListPtr) -> TgpExpressionPtr {
        if (name == "QTY") return std::make_unique<TgpFloatLiteral>(12.5);
        if (name == "PRICE") return std::make_unique<TgpFloatLiteral>(3.2);
        if (name == "TAX") return std::make_unique<TgpIntegerLiteral>(17);
        return std::make_unique<TgpFloatLiteral>(0.05);
    };
    // The expression is parsed anew in each iteration, so the resolver runs each time as well.
    // With these field values ordinary arithmetic gives 136.1875.
    for (auto _ : state) {
        auto e = CreateExpression(text, fields);
        benchmark::DoNotOptimize(e->AsFloat());
    }
}
BENCHMARK(BM_Expression20Terms);

// Parses once before the loop and times AsFloat() alone. The text holds only constants, so no
// resolver is passed.
void BM_Expression20TermsEvaluateOnly(benchmark::State& state) {
    auto e = CreateExpression("1*2 + 3*4 - 5/6 + 7*8 - 9 + 10 + 11*12 - 13 + 14*15 + 16 - 17 + 18 + 19 + 20.5");
    for (auto _ : state) benchmark::DoNotOptimize(e->AsFloat());
}
BENCHMARK(BM_Expression20TermsEvaluateOnly);

} // namespace

BENCHMARK_MAIN();
