// A FAT file system as a USB stick gives it: an image made with mkfs.fat
// and mounted through FUSE (fusefat) on a folder inside the test's own
// folder. It keeps no owners and no permission bits.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

class FatStick {
 public:
  FatStick() = default;
  FatStick(const FatStick&) = delete;
  FatStick& operator=(const FatStick&) = delete;
  ~FatStick() { unmount(); }

  // Why no stick can be had here (to skip), or "" when there is none.
  static std::string missing() {
    if (access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse here: FAT sticks through FUSE cannot be mounted";
    return "";
  }

  // Makes an image of `kib` KiB in `folder` and mounts it on folder/stick;
  // false with the reason in error(). Unmount it before the folder goes.
  bool mount(const std::string& folder, int kib = 8192) {
    image_ = folder + "/stick.img";
    point_ = folder + "/stick";
    std::filesystem::create_directories(point_);
    if (run({"mkfs.fat", "-C", image_, std::to_string(kib)}) != 0) return fail("mkfs.fat could not make " + image_);
    // fusefat writes only when asked to with rw+.
    if (run({"fusefat", "-o", "rw+", image_, point_}) != 0) return fail("fusefat could not mount " + image_);
    struct stat in, out;
    if (stat(point_.c_str(), &in) != 0 || stat(folder.c_str(), &out) != 0 || in.st_dev == out.st_dev)
      return fail("the stick is not mounted on " + point_);
    mounted_ = true;
    return true;
  }

  void unmount() {
    if (!mounted_) return;
    mounted_ = false;
    if (run({"fusermount", "-u", point_}) != 0) run({"fusermount", "-u", "-z", point_});
  }

  const std::string& point() const { return point_; }
  const std::string& error() const { return error_; }

 private:
  // Runs a program with its output kept off the test's; its exit status.
  static int run(const std::vector<std::string>& argv) {
    pid_t pid = fork();
    if (pid == 0) {
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      execvp(args[0], args.data());
      _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  bool fail(const std::string& why) {
    error_ = why;
    return false;
  }

  std::string image_, point_, error_;
  bool mounted_ = false;
};
