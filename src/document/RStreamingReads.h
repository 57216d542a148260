#pragma once
// While one lives, RFile::ReadBytes on its thread keeps no blocks it loads
// (blocks already in memory are still read from there), and what it reads
// from disk that was not cached before is dropped from the page cache again:
// a pass over a whole document, such as a find, a checksum or an export,
// must not fill memory with it.
class RStreamingReads
{
public:
    RStreamingReads();
    ~RStreamingReads();
    RStreamingReads(const RStreamingReads &) = delete;
    RStreamingReads &operator=(const RStreamingReads &) = delete;
    static bool Active();
    // Tells the outermost scopes on this thread apart.
    static unsigned Scan();
};
