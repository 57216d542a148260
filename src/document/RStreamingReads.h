#pragma once
// While one lives, RFile::ReadBytes on its thread keeps no blocks it loads
// (blocks already in memory are still read from there): a pass over a whole
// document, such as an export, must not fill memory with them.
class RStreamingReads
{
public:
    RStreamingReads();
    ~RStreamingReads();
    RStreamingReads(const RStreamingReads &) = delete;
    RStreamingReads &operator=(const RStreamingReads &) = delete;
    static bool Active();
};
