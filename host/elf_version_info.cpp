// A small ELF64 section-table reader: finds one section by name and splits its NUL-separated text.
#include "host/elf_version_info.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace zemra::host {

// The whole file is read into memory and walked through its section headers. The result is empty
// for a file that cannot be opened, is not 64-bit ELF or has no matching section; callers cannot
// tell these cases apart.
std::optional<std::vector<std::pair<std::string, std::string>>> ReadVersionInfo(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size test must come first, because the tests after it read header bytes.
  if (file.size() < sizeof(Elf64_Ehdr) || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0 ||
      file[EI_CLASS] != ELFCLASS64)
    return std::nullopt;
  Elf64_Ehdr eh;
  std::memcpy(&eh, file.data(), sizeof eh);
  auto sectionAt = [&](size_t index, Elf64_Shdr* sh) {
    size_t off = eh.e_shoff + index * eh.e_shentsize;
    if (eh.e_shentsize < sizeof(Elf64_Shdr) || off + sizeof(Elf64_Shdr) > file.size()) return false;
    // Copied rather than cast, since a file offset need not be aligned for the structure.
    std::memcpy(sh, file.data() + off, sizeof *sh);
    return sh->sh_offset + sh->sh_size <= file.size();
  };
  Elf64_Shdr names;
  // Section names are offsets into this string table; without it no section can be found by name.
  if (eh.e_shstrndx == SHN_UNDEF || !sectionAt(eh.e_shstrndx, &names)) return std::nullopt;
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh;
    if (!sectionAt(i, &sh) || sh.sh_name >= names.sh_size) continue;
    const char* name = file.data() + names.sh_offset + sh.sh_name;
    if (std::strncmp(name, ".zemra_version", names.sh_size - sh.sh_name) != 0) continue;
    std::vector<std::pair<std::string, std::string>> entries;
    std::string text(file.data() + sh.sh_offset, sh.sh_size);
    size_t pos = 0;
    // "A=1\0B=2" yields A and B: the first end is 3, so pos becomes 4. The last entry needs no
    // NUL. Pieces without '=' are dropped, and "K=a=b" keeps "a=b" as its value.
    while (pos < text.size()) {
      size_t end = text.find('\0', pos);
      if (end == std::string::npos) end = text.size();
      std::string entry = text.substr(pos, end - pos);
      size_t eq = entry.find('=');
      if (eq != std::string::npos) entries.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
      pos = end + 1;
    }
    return entries;
  }
  return std::nullopt;
}

}  // namespace zemra::host
