// Searches the memory of a running process for a text, the way someone who
// can read the process's memory would. Needs the right to read
// /proc/PID/mem (root, for a process that is not dumpable).
//
//   memory_search [--at-exit] [--verbose] PID TEXT
//
// With --at-exit it attaches, prints "attached", waits until the process is
// about to end (its exit stop, after every destructor and exit handler ran,
// while its memory is still whole), searches then and prints "exit CODE".
//
// Prints one count per line:
//   copies utf8|utf16|ucs4 N   the whole text, in that encoding
//   fragments N                places holding 6 or more consecutive characters
//                              of it, in any of the three (whole copies included)
//   spread N                   places holding 6 or more consecutive characters
//                              as code units spaced 5 to 64 bytes apart (a table
//                              with one character per entry, such as undo steps;
//                              closer spacings are the packed encodings themselves)
// TEXT should not repeat any 6 characters, so every place counts once.

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kMinRun = 6;
constexpr std::size_t kMinSpacing = 5;
constexpr std::size_t kMaxSpacing = 64;
// Only sanitizer shadow memory is this large; it holds no data of the program.
constexpr std::uint64_t kLargestRegion = std::uint64_t{1} << 36;

struct Region {
  std::uint64_t start, end;
  bool writable;
  std::string name;
};

struct Encoding {
  const char* name;
  std::size_t unit;  // bytes per code unit
  std::vector<std::string> chars;  // each character of the text in this encoding
};

struct Counts {
  std::array<int, 3> copies{};
  int fragments = 0;
  // Where each spread run starts, and its spacing: the UTF-8 search finds the
  // low bytes of a UTF-16 run too, at the same place.
  std::set<std::pair<std::uint64_t, std::size_t>> spread;
};

std::vector<char32_t> decode_utf8(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
    for (int k = 1; k < n && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(c);
    i += static_cast<std::size_t>(n);
  }
  return out;
}

std::string le_bytes(std::uint32_t v, std::size_t n) {
  std::string out;
  for (std::size_t k = 0; k < n; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  return out;
}

std::vector<Encoding> encodings_of(std::string_view utf8) {
  Encoding u8{"utf8", 1, {}}, u16{"utf16", 2, {}}, u32{"ucs4", 4, {}};
  std::size_t at = 0;
  for (char32_t c : decode_utf8(utf8)) {
    const std::size_t n = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    u8.chars.emplace_back(utf8.substr(at, n));
    at += n;
    if (c < 0x10000) {
      u16.chars.push_back(le_bytes(c, 2));
    } else {
      const char32_t v = c - 0x10000;
      u16.chars.push_back(le_bytes(0xD800 + (v >> 10), 2) + le_bytes(0xDC00 + (v & 0x3FF), 2));
    }
    u32.chars.push_back(le_bytes(c, 4));
  }
  return {u8, u16, u32};
}

std::vector<Region> regions_of(pid_t pid) {
  std::vector<Region> regions;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream in(line);
    std::string range, perms, offset, dev, inode, name;
    in >> range >> perms >> offset >> dev >> inode;
    std::getline(in >> std::ws, name);
    if (perms[0] != 'r' || name == "[vvar]" || name == "[vsyscall]") continue;
    const auto dash = range.find('-');
    const Region r{std::stoull(range.substr(0, dash), nullptr, 16), std::stoull(range.substr(dash + 1), nullptr, 16),
                   perms[1] == 'w', name};
    if (r.end - r.start <= kLargestRegion) regions.push_back(r);
  }
  return regions;
}

// Calls search(start, bytes) for the parts of region that are in memory.
// Large regions go by the page map, run of present (or swapped) pages by run:
// pages never touched read as zeros and hold nothing, and a sanitizer's
// sparse memory would take long to read whole.
template <class Search>
void for_each_part(int mem, int pagemap, const Region& r, Search search) {
  const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  const auto read_pages = [&](std::uint64_t at, std::uint64_t count) {
    std::string bytes(count * page, '\0');
    if (pread(mem, bytes.data(), bytes.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(bytes.size())) {
      // Some page of the run cannot be read (a guard page, say): page by page.
      for (std::uint64_t k = 0; k < count; ++k)
        (void)!pread(mem, &bytes[k * page], page, static_cast<off_t>(at + k * page));
    }
    search(at, bytes);
  };
  const std::uint64_t pages = (r.end - r.start) / page;
  if (r.end - r.start <= (std::uint64_t{16} << 20)) {
    read_pages(r.start, pages);
    return;
  }
  std::vector<std::uint64_t> entries(4096);
  std::uint64_t run_start = 0, run_length = 0;
  for (std::uint64_t first = 0; first < pages; first += entries.size()) {
    const std::uint64_t n = std::min<std::uint64_t>(entries.size(), pages - first);
    const off_t offset = static_cast<off_t>((r.start / page + first) * sizeof(std::uint64_t));
    if (pread(pagemap, entries.data(), n * sizeof(std::uint64_t), offset) != static_cast<ssize_t>(n * 8)) break;
    for (std::uint64_t k = 0; k < n; ++k) {
      if ((entries[k] >> 62) != 0) {  // present or swapped
        if (run_length == 0) run_start = first + k;
        ++run_length;
      } else if (run_length > 0) {
        read_pages(r.start + run_start * page, run_length);
        run_length = 0;
      }
    }
  }
  if (run_length > 0) read_pages(r.start + run_start * page, run_length);
}

// Length of the run of the text's characters, from character i on, at p in
// memory with code units spacing bytes apart (spacing 0: packed).
std::size_t run_at(const std::string& m, std::size_t p, const Encoding& e, std::size_t i, std::size_t spacing) {
  std::size_t n = 0;
  for (std::size_t k = i; k < e.chars.size(); ++k, ++n) {
    const std::string& c = e.chars[k];
    if (spacing == 0) {
      if (m.compare(p, c.size(), c) != 0) break;
      p += c.size();
    } else {
      if (c.size() != e.unit || p + c.size() > m.size() || m.compare(p, c.size(), c) != 0) break;
      p += spacing;
    }
  }
  return n;
}

void search(const std::string& m, std::uint64_t start, const Region& r, const std::vector<Encoding>& encodings,
            bool verbose, Counts& counts) {
  for (std::size_t ei = 0; ei < encodings.size(); ++ei) {
    const Encoding& e = encodings[ei];
    const std::size_t length = e.chars.size();
    if (length < kMinRun) continue;
    std::array<bool, 256> first{};
    for (std::size_t i = 0; i + kMinRun <= length; ++i) first[static_cast<unsigned char>(e.chars[i][0])] = true;
    for (std::size_t p = 0; p < m.size(); ++p) {
      if (!first[static_cast<unsigned char>(m[p])]) continue;
      for (std::size_t i = 0; i + kMinRun <= length; ++i) {
        const std::size_t packed = run_at(m, p, e, i, 0);
        if (packed >= kMinRun) {
          ++counts.fragments;
          if (i == 0 && packed == length) ++counts.copies[ei];
          if (verbose)
            std::printf("# %s run of %zu at %#llx %s\n", e.name, packed,
                        static_cast<unsigned long long>(start + p), r.name.c_str());
          std::size_t bytes = 0;
          for (std::size_t k = i; k < i + packed; ++k) bytes += e.chars[k].size();
          p += bytes - 1;
          break;
        }
        // A table entry per character only arises in writable memory.
        if (!r.writable) continue;
        for (std::size_t spacing = kMinSpacing; spacing <= kMaxSpacing; ++spacing) {
          // Counted where it starts, not again from each later character.
          if (i > 0 && p >= spacing && run_at(m, p - spacing, e, i - 1, spacing) > 0) continue;
          const std::size_t spread = run_at(m, p, e, i, spacing);
          if (spread >= kMinRun) {
            counts.spread.emplace(start + p, spacing);
            if (verbose)
              std::printf("# %s run of %zu spaced %zu at %#llx %s\n", e.name, spread, spacing,
                          static_cast<unsigned long long>(start + p), r.name.c_str());
          }
        }
      }
    }
  }
}

Counts search_process(pid_t pid, std::string_view text, bool verbose) {
  const std::string dir = "/proc/" + std::to_string(pid);
  const int mem = open((dir + "/mem").c_str(), O_RDONLY);
  const int pagemap = open((dir + "/pagemap").c_str(), O_RDONLY);
  if (mem < 0 || pagemap < 0) {
    std::fprintf(stderr, "memory_search: cannot open %s/mem: %s\n", dir.c_str(), std::strerror(errno));
    std::exit(1);
  }
  const std::vector<Encoding> encodings = encodings_of(text);
  Counts counts;
  for (const Region& r : regions_of(pid))
    for_each_part(mem, pagemap, r, [&](std::uint64_t start, const std::string& bytes) {
      search(bytes, start, r, encodings, verbose, counts);
    });
  close(pagemap);
  close(mem);
  return counts;
}

// Attaches to pid and waits for its exit stop; returns false if it never comes.
bool wait_for_exit_stop(pid_t pid, int& exit_code) {
  if (ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT)) != 0) {
    std::fprintf(stderr, "memory_search: cannot attach to %d: %s\n", pid, std::strerror(errno));
    return false;
  }
  std::puts("attached");
  std::fflush(stdout);
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, __WALL) != pid) return false;
    if (WIFEXITED(status) || WIFSIGNALED(status)) return false;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      unsigned long message = 0;
      ptrace(PTRACE_GETEVENTMSG, pid, nullptr, &message);
      const int status_word = static_cast<int>(message);
      exit_code = WIFEXITED(status_word) ? WEXITSTATUS(status_word) : 128 + WTERMSIG(status_word);
      return true;
    }
    // Any other stop is a signal on its way to the process: pass it on.
    const int signal = WIFSTOPPED(status) ? WSTOPSIG(status) : 0;
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  bool at_exit = false;
  bool verbose = false;
  int arg = 1;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    const std::string_view option = argv[arg];
    if (option == "--at-exit") at_exit = true;
    else if (option == "--verbose") verbose = true;
    else break;
  }
  if (argc - arg != 2) {
    std::fprintf(stderr, "usage: %s [--at-exit] [--verbose] PID TEXT\n", argv[0]);
    return 2;
  }
  const pid_t pid = static_cast<pid_t>(std::stol(argv[arg]));
  const std::string_view text = argv[arg + 1];
  int exit_code = -1;
  if (at_exit && !wait_for_exit_stop(pid, exit_code)) {
    std::fprintf(stderr, "memory_search: process %d ended without an exit stop\n", pid);
    return 1;
  }
  const Counts counts = search_process(pid, text, verbose);
  std::printf("copies utf8 %d\ncopies utf16 %d\ncopies ucs4 %d\nfragments %d\nspread %d\n", counts.copies[0],
              counts.copies[1], counts.copies[2], counts.fragments, static_cast<int>(counts.spread.size()));
  if (at_exit) {
    std::printf("exit %d\n", exit_code);
    ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
  }
  return 0;
}
