#pragma once
// Copies of a table file's bytes in pieces of 4 KiB, for reading records in an order other than
// the file's: the key order of an index visits the records all over the file, and each would
// otherwise cost a read of its own. Only for a file that its table alone writes: every change
// made through the table's stream drops the copies (TProxyStream::Changes), and nobody else
// changes the file behind them.

#include "dbf/XbDBFMemMgr.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class TProxyStream;

class TXbDBFRecordPieces {
public:
    static constexpr int kPieceBytes = 4096;
    // The copies kept at most; beyond that the piece read longest ago gives way.
    static constexpr int64_t kBudgetBytes = 64 * 1024 * 1024;

    explicit TXbDBFRecordPieces(int64_t budgetBytes = kBudgetBytes)
        : mostPieces_(static_cast<size_t>(std::max<int64_t>(budgetBytes / kPieceBytes, 1)))
    {
    }
    TXbDBFRecordPieces(const TXbDBFRecordPieces&) = delete;
    TXbDBFRecordPieces& operator=(const TXbDBFRecordPieces&) = delete;

    // Copies `count` bytes at `offset` of the stream's storage into `out`: the number copied
    // (fewer at the end of the storage), or -1 when nothing could be read.
    int64_t Read(TProxyStream& stream, int64_t offset, uint8_t* out, int64_t count);
    // Drops every copy.
    void Clear() noexcept;

    int PieceCount() const noexcept { return static_cast<int>(pieces_.size()); }

private:
    struct TPiece {
        TXbDBFBlock Bytes;
        int64_t Number = -1;  // offset / kPieceBytes
        int Filled = 0;       // bytes the storage held there
    };

    // The piece of that number, read when it is not held; null when it cannot be read.
    TPiece* PieceAt(TProxyStream& stream, int64_t number);

    size_t mostPieces_;
    // By piece number: the place in pieces_ + 1 (0: not held).
    std::vector<uint32_t> placeOf_;
    std::vector<TPiece> pieces_;
    // The piece that gives way next when the budget is used up (they go in the order read).
    size_t nextToGo_ = 0;
    uint64_t streamChanges_ = 0;
};
