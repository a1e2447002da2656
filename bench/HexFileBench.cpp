// SPDX-License-Identifier: GPL-3.0-or-later
// The HEX reader and writer on a file of all 1024 program words.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Benchmarks.h"
#include "Figures.h"
#include "chip/MemoryImage.h"
#include "files/HexReader.h"
#include "files/HexWriter.h"
#include "link/LinkState.h"
#include "platform/TickDelay.h"

namespace burnet::bench {

namespace {

constexpr uint32_t kWords = 1024;
constexpr size_t kCodeBytes = 2 * kWords;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void fillCode(MemoryImage& image) {
    for (uint32_t w = 0; w < kWords; ++w) {
        image.putWord(codeOffset(w), (w * 0x61 + 0x0123) & 0x3FFF);
    }
}

bool writeCodeFile(std::FILE* f, const MemoryImage& image) {
    return writeHexRecords(f, image, codeOffset(0), kCodeBytes, 0) && writeHexEndRecord(f) &&
           std::fflush(f) == 0;
}

void hexWriter(benchmark::State& state) {
    const std::string key = "hex.write";
    const std::string label = "HEX writer, 1024-word file";
    MemoryImage image;
    fillCode(image);
    File file(std::tmpfile());
    if (!file) {
        recordFailure(key, label, "no temporary file");
        state.SkipWithError("no temporary file");
        return;
    }
    bool ok = true;
    const uint64_t start = monotonicNs();
    for (auto _ : state) {
        std::rewind(file.get());
        ok = writeCodeFile(file.get(), image) && ok;
    }
    const uint64_t end = monotonicNs();
    const long size = std::ftell(file.get());
    if (!ok) {
        recordFailure(key, label, "a write failed");
        state.SkipWithError("a write failed");
        return;
    }
    Figure f;
    f.key = key;
    f.label = label;
    f.measuredNs = static_cast<double>(end - start) / static_cast<double>(state.iterations());
    f.note = std::to_string(size) + " bytes to a temporary file, flushed";
    f.extra = {{"bytes", static_cast<double>(size)},
               {"files", static_cast<double>(state.iterations())}};
    record(f);
}

void hexReader(benchmark::State& state) {
    const std::string key = "hex.read";
    const std::string label = "HEX reader, 1024-word file";
    MemoryImage source;
    fillCode(source);
    File file(std::tmpfile());
    if (!file || !writeCodeFile(file.get(), source)) {
        recordFailure(key, label, "no temporary file");
        state.SkipWithError("no temporary file");
        return;
    }
    const long size = std::ftell(file.get());
    MemoryImage image;
    char status[kStatusTextSize] = "";
    const uint64_t start = monotonicNs();
    for (auto _ : state) {
        std::rewind(file.get());
        loadHexFile(file.get(), image, kImageSize, status);
    }
    const uint64_t end = monotonicNs();
    std::string problem = status;
    for (uint32_t w = 0; w < kWords && problem.empty(); ++w) {
        if (image.word(codeOffset(w)) != source.word(codeOffset(w))) {
            problem = "word " + std::to_string(w) + " read wrong";
        }
    }
    if (!problem.empty()) {
        recordFailure(key, label, problem);
        state.SkipWithError(problem.c_str());
        return;
    }
    Figure f;
    f.key = key;
    f.label = label;
    f.measuredNs = static_cast<double>(end - start) / static_cast<double>(state.iterations());
    f.note = std::to_string(size) + " bytes from a temporary file";
    f.extra = {{"bytes", static_cast<double>(size)},
               {"files", static_cast<double>(state.iterations())}};
    record(f);
}

}  // namespace

void registerHexFileBenchmarks() {
    benchmark::RegisterBenchmark("HexFile/read", hexReader)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("HexFile/write", hexWriter)->Unit(benchmark::kMicrosecond);
}

}  // namespace burnet::bench
