/*
 * Reads a shared library's dynamic symbol table straight from the file with pread to tell whether
 * it defines a given name. RElfFile owns the descriptor and bounds every read by the file size
 * found at open. LibraryExportsSymbol checks the ELF header, loads the section headers, follows
 * the first SHT_DYNSYM section to its linked string table and scans the defined global, weak or
 * unique symbols.
 */
#include "platform/RLibrarySymbols.h"

#include <QFile>

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Tables larger than this are not read; the caller then cannot tell.
constexpr uint64_t kMaxTableBytes = uint64_t(256) << 20;

class RElfFile
{
public:
    // O_NONBLOCK keeps the open from waiting on a FIFO; anything that is not a regular file leaves
    // the size 0, which makes every Read fail.
    explicit RElfFile(const QString &path)
        : m_fd(open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
    {
        struct stat st;
        if (m_fd >= 0 && fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode))
            m_size = uint64_t(st.st_size);
    }
    ~RElfFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    RElfFile(const RElfFile &) = delete;
    RElfFile &operator=(const RElfFile &) = delete;

    // Reads length bytes at offset, all inside the file.
    bool Read(uint64_t offset, void *out, uint64_t length) const
    {
        // Written as length > m_size - offset so the check cannot overflow on huge offsets taken
        // from the header.
        if (m_size == 0 || offset > m_size || length > m_size - offset)
            return false;
        auto *p = static_cast<char *>(out);
        // pread may return fewer bytes than asked; the loop goes on, and 0 (end of file) or an
        // error fails the read.
        while (length > 0) {
            const ssize_t got = pread(m_fd, p, size_t(length), off_t(offset));
            if (got <= 0)
                return false;
            p += got;
            offset += uint64_t(got);
            length -= uint64_t(got);
        }
        return true;
    }

private:
    int m_fd = -1;
    uint64_t m_size = 0;
};

} // namespace

int LibraryExportsSymbol(const QString &path, const char *name)
{
    if (!name || !*name)
        return -1;
    RElfFile file(path);
    Elf64_Ehdr header;
    // Only 64-bit little-endian files whose section entry size matches Elf64_Shdr are read;
    // anything else is -1.
    if (!file.Read(0, &header, sizeof header) || memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0)
        return -1;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!file.Read(header.e_shoff, sections.data(), uint64_t(header.e_shnum) * sizeof(Elf64_Shdr)))
        return -1;
    for (const Elf64_Shdr &symbols : sections) {
        if (symbols.sh_type != SHT_DYNSYM)
            continue;
        // Only the first dynamic symbol section is scanned; a malformed one gives -1 rather than
        // 0.
        if (symbols.sh_entsize != sizeof(Elf64_Sym) || symbols.sh_link >= sections.size() ||
            symbols.sh_size > kMaxTableBytes)
            return -1;
        const Elf64_Shdr &strings = sections[symbols.sh_link];
        if (strings.sh_type != SHT_STRTAB || strings.sh_size == 0 ||
            strings.sh_size > kMaxTableBytes)
            return -1;
        // One extra zero byte ends the last name, so strcmp cannot run past the table even if the
        // file's final string lacks its terminator.
        std::vector<char> names(size_t(strings.sh_size) + 1, '\0');
        std::vector<Elf64_Sym> table(size_t(symbols.sh_size / sizeof(Elf64_Sym)));
        if (!file.Read(strings.sh_offset, names.data(), strings.sh_size) ||
            !file.Read(symbols.sh_offset, table.data(), table.size() * sizeof(Elf64_Sym)))
            return -1;
        for (const Elf64_Sym &symbol : table) {
            const int binding = ELF64_ST_BIND(symbol.st_info);
            // Undefined symbols are imports, not exports, and local bindings are not visible
            // outside the library.
            if (symbol.st_shndx == SHN_UNDEF || symbol.st_name >= strings.sh_size ||
                (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE))
                continue;
            if (strcmp(names.data() + symbol.st_name, name) == 0)
                return 1;
        }
        return 0;
    }
    // No dynamic symbols at all: nothing is exported.
    return header.e_type == ET_DYN ? 0 : -1;
}
