// Alt-C's file copy against cp: a 1 GiB file copied in a folder of the
// disk the benchmark runs on, by copy_file (a temporary file, the bytes, an
// fsync, the rename and an fsync of the folder) and by `cp` followed by
// `sync` of the copy. Interleaved rounds in a shuffled order; medians.
//   copy_bench FOLDER [--mib N] [--runs N]
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dos/drives.h"
#include "files/file_ops.h"

extern char** environ;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bool run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: copy_bench FOLDER [--mib N] [--runs N]\n");
    return 2;
  }
  std::string folder = argv[1];
  long mib = 1024;
  int runs = 5;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--mib") == 0) mib = std::atol(argv[i + 1]);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
  }
  std::filesystem::create_directories(folder);
  std::string src = folder + "/src.bin", mivo_dst = folder + "/mivo.bin", cp_dst = folder + "/cp.bin";
  // Bytes that no file system can leave out (no holes, no zeros).
  {
    FILE* f = std::fopen(src.c_str(), "wb");
    if (f == nullptr) return 1;
    std::vector<unsigned char> block(1 << 20);
    std::mt19937 rng(7);
    for (long m = 0; m < mib; ++m) {
      for (auto& b : block) b = static_cast<unsigned char>(rng());
      std::fwrite(block.data(), 1, block.size(), f);
    }
    std::fclose(f);
  }
  run({"sync"});
  std::string map = "C=" + folder;
  std::string error;
  if (!dos_set_drives(map.c_str(), folder.c_str(), &error)) {
    std::fprintf(stderr, "copy_bench: %s\n", error.c_str());
    return 1;
  }

  std::vector<double> mivo, cp;
  std::mt19937 order(11);
  for (int r = 0; r < runs; ++r) {
    bool mivo_first = order() % 2 == 0;
    for (int k = 0; k < 2; ++k) {
      std::remove(mivo_dst.c_str());
      std::remove(cp_dst.c_str());
      run({"sync"});
      if ((k == 0) == mivo_first) {
        auto t0 = std::chrono::steady_clock::now();
        if (copy_file("C:\\SRC.BIN", "C:\\MIVO.BIN") != kCopyDone) return 1;
        mivo.push_back(seconds_since(t0));
      } else {
        auto t0 = std::chrono::steady_clock::now();
        if (!run({"cp", src, cp_dst}) || !run({"sync", cp_dst})) return 1;
        cp.push_back(seconds_since(t0));
      }
    }
  }
  std::remove(mivo_dst.c_str());
  std::remove(cp_dst.c_str());
  std::remove(src.c_str());
  double m = median(mivo), c = median(cp);
  std::printf("| Alt-C copy of a %ld MiB file (copy_file) | %.3f s | cp + sync %.3f s | %.2f x | at most 1.3 x | %s |\n",
              mib, m, c, m / c, m / c <= 1.3 ? "met" : "missed");
  return 0;
}
