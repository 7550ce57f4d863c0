// The listing's readers in process: the header walk of a 300-member
// archive, the same walk behind a 64 KiB self-extractor stub, and the scan
// of a folder of 300 and of 30,000 files, cold (the folder changed since the
// last scan, so nothing kept helps) and warm (scanned again at once). A
// temporary folder is mapped as drive C:.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "dos/drives.h"
#include "dos/exit.h"
#include "listing/archive_reader.h"
#include "listing/file_table.h"
#include "state/globals.h"

namespace {

std::string root;

void put16(std::string* s, uint16_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>(v >> 8));
}
void put32(std::string* s, uint32_t v) {
  put16(s, static_cast<uint16_t>(v & 0xFFFF));
  put16(s, static_cast<uint16_t>(v >> 16));
}

// One crunched member: the 29-byte header and its packed bytes.
std::string member(int i) {
  char name[13] = {};
  std::snprintf(name, sizeof name, "M%03d.TXT", i);
  const uint32_t packed = 200 + static_cast<uint32_t>(i * 37 % 900);
  std::string s;
  s.push_back('\x1A');
  s.push_back('\x08');
  s.append(name, sizeof name);
  put32(&s, packed);
  put16(&s, static_cast<uint16_t>(((1988 - 1980) << 9) | (3 << 5) | 5));  // 5 Mar 88
  put16(&s, static_cast<uint16_t>((14 << 11) | (30 << 5)));               // 14:30
  put16(&s, 0);                                                          // CRC, not read
  put32(&s, packed * 3);
  // Packed data may hold the marker byte anywhere: the walk must skip it.
  for (uint32_t k = 0; k < packed; ++k) s.push_back(static_cast<char>((k * 7 + static_cast<uint32_t>(i)) & 0xFF));
  return s;
}

std::string archive(int members) {
  std::string s;
  for (int i = 1; i <= members; ++i) s += member(i);
  s += std::string("\x1A\x00", 2);
  return s;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

void write_folder(const std::string& folder, int files) {
  std::filesystem::create_directory(folder);
  for (int i = 1; i <= files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/f%05d.arc", i);
    write_file(folder + name, std::string(static_cast<size_t>(100 + i % 4900), 'x'));
  }
}

// The folder: BIG.ARC (300 members), STUB.ARC (64 KiB without a marker byte,
// then 300 members), FILES\ with 300 archives and MANY\ with 30,000 to scan.
bool set_up(std::string* error) {
  char tmpl[] = "/tmp/mivo-bench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) {
    *error = "mkdtemp failed";
    return false;
  }
  root = tmpl;
  const std::string arc = archive(300);
  write_file(root + "/big.arc", arc);
  std::string stub(64 * 1024, '\0');
  for (size_t k = 0; k < stub.size(); ++k) stub[k] = static_cast<char>(k % 0x19);  // never 0x1A
  write_file(root + "/stub.arc", stub + arc);
  write_folder(root + "/files", 300);
  write_folder(root + "/many", 30000);
  return dos_set_drives(("C=" + root).c_str(), root.c_str(), error);
}

void read_archive(benchmark::State& state, const char* path) {
  for (auto _ : state) {
    if (!SourceSpec.assign(path)) state.SkipWithError("path too long");
    read_archive_directory();
    benchmark::DoNotOptimize(MemberTable);
  }
  state.counters["members"] = ListView.count;
  if (ListView.count != 300) state.SkipWithError("the walk did not list 300 members");
}

void BM_read_archive_directory_300_members(benchmark::State& state) { read_archive(state, "C:\\BIG.ARC"); }
void BM_read_archive_directory_64k_stub(benchmark::State& state) { read_archive(state, "C:\\STUB.ARC"); }

// A new stamp on the folder, as any change gives it, so that no listing
// kept from before may be used.
void touch_folder(const char* host) {
  static long tick = 0;
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000L + ++tick, 0}};
  utimensat(AT_FDCWD, host, times, 0);
}

void scan(benchmark::State& state, const char* folder, int expected, bool cold) {
  std::string host = root + "/";
  for (const char* c = folder; *c != '\0'; ++c) host.push_back(static_cast<char>(*c - 'A' + 'a'));
  char pattern[40];
  std::snprintf(pattern, sizeof pattern, "C:\\%s\\*.ARC", folder);
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      touch_folder(host.c_str());
      state.ResumeTiming();
    }
    if (!SourceSpec.assign(pattern)) state.SkipWithError("pattern too long");
    scan_directory();
    benchmark::DoNotOptimize(FileTable);
  }
  state.counters["listed"] = ListView.count;
  if (ListView.count != expected)
    state.SkipWithError("the scan did not list the files expected");
}

void BM_scan_directory_300_files_cold(benchmark::State& state) { scan(state, "FILES", 300, true); }
void BM_scan_directory_300_files_warm(benchmark::State& state) { scan(state, "FILES", 300, false); }
void BM_scan_directory_30000_files_cold(benchmark::State& state) { scan(state, "MANY", 30000, true); }
void BM_scan_directory_30000_files_warm(benchmark::State& state) { scan(state, "MANY", 30000, false); }

BENCHMARK(BM_read_archive_directory_300_members)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_read_archive_directory_64k_stub)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_scan_directory_300_files_cold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_scan_directory_300_files_warm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_scan_directory_30000_files_cold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_scan_directory_30000_files_warm)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  if (!set_up(&error)) {
    std::fprintf(stderr, "listing_bench: %s\n", error.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  int status = 0;
  try {
    benchmark::RunSpecifiedBenchmarks();
  } catch (const ProgramExit& e) {
    std::fprintf(stderr, "listing_bench: the program ended with status %d\n", e.status);
    status = 1;
  }
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return status;
}
