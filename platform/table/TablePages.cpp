// A table file's rows tree walked by hand, as SQLite lays it out: a 100-byte file header on the
// first page, then pages of a b-tree whose interior pages hold (left child, highest row id) pairs
// and a right-most child, and whose leaf pages hold (payload size, row id, record) cells. A record
// is a header of serial types followed by the values' bytes, big-endian.

#include "platform/table/TablePages.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TableInternal {

namespace {

constexpr std::uint8_t InteriorTablePage = 0x05;
constexpr std::uint8_t LeafTablePage = 0x0D;
constexpr int FileHeaderSize = 100;
// Deeper than any tree of a file this size: a loop of damaged child pointers ends here.
constexpr int MaxDepth = 32;
// SQLite's own limit on the columns of a table.
constexpr int MaxColumns = 32767;

std::uint32_t Be16(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 8 | p[1];
}

std::uint32_t Be32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// A varint of one to nine bytes at p; the bytes it took, 0 when it runs past end. Most are one
// byte (serial types, small sizes), which is decided inline.
int ReadLongVarint(const std::uint8_t* p, const std::uint8_t* end, std::uint64_t& value)
{
    value = 0;
    for (int i = 0; i < 8; ++i) {
        if (p + i >= end)
            return 0;
        value = value << 7 | (p[i] & 0x7F);
        if ((p[i] & 0x80) == 0)
            return i + 1;
    }
    if (p + 8 >= end)
        return 0;
    value = value << 8 | p[8];
    return 9;
}

inline int ReadVarint(const std::uint8_t* p, const std::uint8_t* end, std::uint64_t& value)
{
    if (p < end && *p < 0x80) {
        value = *p;
        return 1;
    }
    return ReadLongVarint(p, end, value);
}

// The bytes of a value of a serial type; -1 for the reserved types.
std::int64_t SerialSize(std::uint64_t type)
{
    static constexpr std::int8_t sizes[12] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, -1, -1};
    return type < 12 ? sizes[type] : std::int64_t((type - 12) / 2);
}

// A value of a serial type as SQLite reads a number: false for text, bytes and reserved types.
inline bool NumberOf(std::uint64_t type, const std::uint8_t* bytes, double& value)
{
    if (type == 0 || type == 8 || type == 9) {
        value = type == 9 ? 1.0 : 0.0;
        return true;
    }
    if (type > 7)
        return false;
    const int size = int(SerialSize(type));
    // Reals and large integers take eight bytes, read at once; the rest are a byte or two.
    std::uint64_t raw = 0;
    if (size == 8)
        raw = qFromBigEndian<quint64>(bytes);
    else
        for (int i = 0; i < size; ++i)
            raw = raw << 8 | bytes[i];
    if (type == 7) {
        value = std::bit_cast<double>(raw);
        return true;
    }
    const int unused = 64 - 8 * size;  // sign-extends the integer from its stored width
    value = double(std::int64_t(raw << unused) >> unused);
    return true;
}

}  // namespace

struct TTablePageReader::TImpl {
    // A page of the path from the root to the current leaf, and the cell the walk is at (on an
    // interior page, the count of cells stands for its right-most child).
    struct TPage {
        std::uint32_t number = 0;
        std::vector<std::uint8_t> bytes;
        int header = 0;  // where the b-tree header starts: after the file header on page 1
        int cells = 0;
        bool leaf = false;
        int cell = 0;
    };

    int fd = -1;
    std::uint32_t pageSize = 0;
    std::uint32_t usable = 0;
    std::uint32_t pageCount = 0;
    std::uint32_t root = 0;
    std::vector<int> slotOf;  // record position -> the place among the numbers of a row, or -1
    int width = 0;
    TPage path[MaxDepth];
    int depth = 0;

    ~TImpl()
    {
        if (fd >= 0)
            ::close(fd);
    }

    bool Load(TPage& page, std::uint32_t number)
    {
        if (page.number == number)
            return true;  // the file does not change while it is read
        page.number = 0;
        if (number < 1 || number > pageCount)
            return false;
        page.bytes.resize(pageSize);
        const off_t at = off_t(number - 1) * off_t(pageSize);
        if (::pread(fd, page.bytes.data(), pageSize, at) != ssize_t(pageSize))
            return false;
        page.header = number == 1 ? FileHeaderSize : 0;
        const std::uint8_t* h = page.bytes.data() + page.header;
        if (h[0] != LeafTablePage && h[0] != InteriorTablePage)
            return false;
        page.leaf = h[0] == LeafTablePage;
        page.cells = int(Be16(h + 3));
        if (CellPointers(page) + 2 * std::uint32_t(page.cells) > usable)
            return false;
        page.number = number;
        return true;
    }

    std::uint32_t CellPointers(const TPage& page) const
    {
        return std::uint32_t(page.header) + (page.leaf ? 8 : 12);
    }

    // Where cell i starts; 0 when it points outside the page's cells.
    std::uint32_t CellAt(const TPage& page, int i) const
    {
        const std::uint32_t offset = Be16(page.bytes.data() + CellPointers(page) + 2 * std::uint32_t(i));
        return offset >= CellPointers(page) + 2 * std::uint32_t(page.cells) && offset < usable ? offset : 0;
    }

    // Child i of an interior page; i == cells is the right-most one.
    std::uint32_t Child(const TPage& page, int i) const
    {
        if (i == page.cells)
            return Be32(page.bytes.data() + page.header + 8);
        const std::uint32_t offset = CellAt(page, i);
        return offset && offset + 4 <= usable ? Be32(page.bytes.data() + offset) : 0;
    }

    // The highest row id under child i of an interior page.
    bool KeyOf(const TPage& page, int i, std::int64_t& key) const
    {
        const std::uint32_t offset = CellAt(page, i);
        std::uint64_t value = 0;
        if (!offset || offset + 4 >= usable ||
            !ReadVarint(page.bytes.data() + offset + 4, page.bytes.data() + usable, value))
            return false;
        key = std::int64_t(value);
        return true;
    }

    // Cell i of a leaf: its row id, and its record when that lies on the page (null when it
    // spills onto overflow pages).
    bool LeafCell(const TPage& page, int i, std::int64_t& rowId, const std::uint8_t*& record,
                  std::uint64_t& size) const
    {
        const std::uint32_t offset = CellAt(page, i);
        if (!offset)
            return false;
        const std::uint8_t* end = page.bytes.data() + usable;
        const std::uint8_t* p = page.bytes.data() + offset;
        int took = ReadVarint(p, end, size);
        if (!took)
            return false;
        p += took;
        std::uint64_t id = 0;
        if (!(took = ReadVarint(p, end, id)))
            return false;
        p += took;
        rowId = std::int64_t(id);
        record = size <= usable - 35 && size <= std::uint64_t(end - p) ? p : nullptr;
        return true;
    }

    // The first cell of a page whose row id (a leaf) or highest row id (an interior page) is at
    // least first; cells when there is none.
    bool FirstCellFrom(const TPage& page, std::int64_t first, int& found) const
    {
        int low = 0, high = page.cells;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            std::int64_t key = 0;
            const std::uint8_t* record = nullptr;
            std::uint64_t size = 0;
            if (page.leaf ? !LeafCell(page, middle, key, record, size) : !KeyOf(page, middle, key))
                return false;
            if (key >= first)
                high = middle;
            else
                low = middle + 1;
        }
        found = low;
        return true;
    }

    // The path from the root to the leaf cell with the first row id from first on.
    bool Seek(std::int64_t first)
    {
        if (!Load(path[0], root))
            return false;
        for (depth = 1;; ++depth) {
            TPage& page = path[depth - 1];
            if (!FirstCellFrom(page, first, page.cell))
                return false;
            if (page.leaf)
                return true;
            if (depth == MaxDepth || !Load(path[depth], Child(page, page.cell)))
                return false;
        }
    }

    // On to the first cell of the next leaf; ended when the tree has none.
    bool NextLeaf(bool& ended)
    {
        int level = depth - 2;
        while (level >= 0 && path[level].cell == path[level].cells)
            --level;
        ended = level < 0;
        if (ended)
            return true;
        ++path[level].cell;
        for (;; ++level) {
            if (level + 1 == MaxDepth || !Load(path[level + 1], Child(path[level], path[level].cell)))
                return false;
            path[level + 1].cell = 0;
            if (path[level + 1].leaf) {
                // A sound tree has no empty leaf but its root; every leaf the walk passes thus
                // gives a row or ends it, which bounds the walk of a damaged file.
                depth = level + 2;
                return path[level + 1].cells > 0;
            }
        }
    }

    // The numbers of a record at their places in row.
    bool Decode(const std::uint8_t* record, std::uint64_t size, double* row) const
    {
        const std::uint8_t* end = record + size;
        std::uint64_t headerSize = 0;
        const int took = ReadVarint(record, end, headerSize);
        if (!took || headerSize < std::uint64_t(took) || headerSize > size)
            return false;
        const std::uint8_t* type = record + took;
        const std::uint8_t* types = record + headerSize;
        const std::uint8_t* value = types;
        for (size_t position = 0; position < slotOf.size(); ++position) {
            std::uint64_t serial = 0;
            const int typeBytes = type < types ? ReadVarint(type, types, serial) : 0;
            const std::int64_t bytes = SerialSize(serial);
            // A record shorter than the table (a column added later) is SQLite's to complete.
            if (!typeBytes || bytes < 0 || bytes > end - value)
                return false;
            type += typeBytes;
            if (const int slot = slotOf[position]; slot >= 0 && !NumberOf(serial, value, row[slot]))
                return false;
            value += bytes;
        }
        return true;
    }
};

TTablePageReader::TTablePageReader(std::unique_ptr<TImpl> impl) : impl(std::move(impl)) {}

TTablePageReader::~TTablePageReader() = default;

std::unique_ptr<TTablePageReader> TTablePageReader::Open(const QString& path, std::uint32_t rootPage,
                                                         std::vector<int> columns)
{
    auto d = std::make_unique<TImpl>();
    d->fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    std::uint8_t header[FileHeaderSize];
    struct stat status {};
    if (d->fd < 0 || ::pread(d->fd, header, sizeof header, 0) != ssize_t(sizeof header) ||
        ::fstat(d->fd, &status) != 0)
        return nullptr;
    if (std::memcmp(header, "SQLite format 3", 16) != 0)
        return nullptr;
    // Versions 1 and 1: rollback journal, so the file holds every committed page itself (a
    // write-ahead log would hold the newest elsewhere).
    if (header[18] != 1 || header[19] != 1 || header[21] != 64 || header[22] != 32 || header[23] != 32)
        return nullptr;
    const std::uint32_t pageSize = Be16(header + 16) == 1 ? 65536 : Be16(header + 16);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0 || pageSize - header[20] < 480)
        return nullptr;
    d->pageSize = pageSize;
    d->usable = pageSize - header[20];
    d->pageCount = std::uint32_t(std::min<std::int64_t>(status.st_size / pageSize, UINT32_MAX));
    // The size in the header counts when it is valid (written by the same change as the counter).
    if (Be32(header + 24) == Be32(header + 92) && Be32(header + 28) != 0)
        d->pageCount = std::min(d->pageCount, Be32(header + 28));
    if (rootPage < 1 || rootPage > d->pageCount || columns.empty())
        return nullptr;
    d->root = rootPage;
    for (const int position : columns) {
        if (position < 0 || position >= MaxColumns)
            return nullptr;
        if (size_t(position) >= d->slotOf.size())
            d->slotOf.resize(size_t(position) + 1, -1);
        d->slotOf[size_t(position)] = d->width++;
    }
    return std::unique_ptr<TTablePageReader>(new TTablePageReader(std::move(d)));
}

bool TTablePageReader::ReadRows(std::int64_t first, std::int64_t last, double* values, int capacity, int& count)
{
    TImpl& d = *impl;
    count = 0;
    if (first > last)
        return true;
    if (!d.Seek(first))
        return false;
    std::int64_t previous = 0;
    for (;;) {
        TImpl::TPage& leaf = d.path[d.depth - 1];
        for (; leaf.cell < leaf.cells; ++leaf.cell) {
            std::int64_t rowId = 0;
            const std::uint8_t* record = nullptr;
            std::uint64_t size = 0;
            if (!d.LeafCell(leaf, leaf.cell, rowId, record, size))
                return false;
            if (rowId > last)
                return true;
            // Row ids ascend through a sound tree.
            if (!record || rowId < first || (count > 0 && rowId <= previous) || count == capacity)
                return false;
            if (!d.Decode(record, size, values + size_t(count) * size_t(d.width)))
                return false;
            previous = rowId;
            ++count;
        }
        bool ended = false;
        if (!d.NextLeaf(ended))
            return false;
        if (ended)
            return true;
    }
}

}  // namespace TableInternal
