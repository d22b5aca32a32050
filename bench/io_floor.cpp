// The I/O that any correct rebuild must do, as a yardstick for the whole
// run: read every file of the given directories once, then write files of
// the given sizes in 1 MiB writes, each beside an existing file and renamed
// onto it; the last one (the database) is synced with its directory first.
//
//   korvada_io_floor OUT_DIR NAME=BYTES... -- BULLETIN_DIR...

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr size_t kChunk = 1 << 20;

[[noreturn]] void Fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(2);
}

void ReadDirectory(const std::string& dir, std::vector<char>& buffer) {
  DIR* handle = opendir(dir.c_str());
  if (handle == nullptr) Fail(dir);
  while (const dirent* entry = readdir(handle)) {
    if (entry->d_name[0] == '.') continue;
    const std::string path = dir + "/" + entry->d_name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail(path);
    ssize_t got;
    while ((got = read(fd, buffer.data(), buffer.size())) > 0) {
    }
    if (got < 0) Fail(path);
    close(fd);
  }
  closedir(handle);
}

void WriteReplacing(const std::string& out_dir, const std::string& name,
                    size_t bytes, const std::vector<char>& buffer, bool sync) {
  const std::string final_path = out_dir + "/" + name;
  const std::string new_path = out_dir + "/." + name + ".new";
  const int fd =
      open(new_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Fail(new_path);
  while (bytes > 0) {
    const size_t size = bytes < kChunk ? bytes : kChunk;
    if (write(fd, buffer.data(), size) != static_cast<ssize_t>(size)) {
      Fail(new_path);
    }
    bytes -= size;
  }
  if (sync && fsync(fd) != 0) Fail(new_path);
  if (close(fd) != 0) Fail(new_path);
  if (rename(new_path.c_str(), final_path.c_str()) != 0) Fail(final_path);
  if (sync) {
    const int dir_fd = open(out_dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir_fd < 0 || fsync(dir_fd) != 0) Fail(out_dir);
    close(dir_fd);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT_DIR NAME=BYTES... -- DIR...\n",
                 argv[0]);
    return 2;
  }
  std::vector<char> buffer(kChunk, 'x');
  int i = 2;
  std::vector<std::pair<std::string, size_t>> outputs;
  for (; i < argc && std::string(argv[i]) != "--"; ++i) {
    const std::string output = argv[i];
    const size_t equals = output.find('=');
    if (equals == std::string::npos) Fail("bad output " + output);
    outputs.emplace_back(
        output.substr(0, equals),
        std::strtoull(output.c_str() + equals + 1, nullptr, 10));
  }
  for (++i; i < argc; ++i) ReadDirectory(argv[i], buffer);
  for (size_t k = 0; k < outputs.size(); ++k) {
    WriteReplacing(argv[1], outputs[k].first, outputs[k].second, buffer,
                   k + 1 == outputs.size());
  }
  return 0;
}
