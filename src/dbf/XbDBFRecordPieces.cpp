/*
 * Serves reads of a stream's bytes from a bounded set of fixed-size pieces. Read splits a range by
 * piece. PieceAt finds each piece through placeOf_ (place + 1, where 0 means absent). A piece that
 * is not held is read into a new slot until mostPieces_ slots exist; after that, slots are reused
 * in turn through nextToGo_. When the stream's change count differs from the one last seen, every
 * piece is dropped first.
 */
#include "dbf/XbDBFRecordPieces.h"

#include "dbf/XbDBFPrx.h"

#include <algorithm>
#include <cstring>

void TXbDBFRecordPieces::Clear() noexcept
{
    // Only the entries of held pieces are zeroed, so placeOf_ keeps its size and later lookups of
    // those numbers read again.
    for (const TPiece& piece : pieces_)
        if (piece.Number >= 0 && static_cast<size_t>(piece.Number) < placeOf_.size())
            placeOf_[static_cast<size_t>(piece.Number)] = 0;
    pieces_.clear();
    nextToGo_ = 0;
}

TXbDBFRecordPieces::TPiece* TXbDBFRecordPieces::PieceAt(TProxyStream& stream, int64_t number)
{
    const size_t index = static_cast<size_t>(number);
    if (index < placeOf_.size() && placeOf_[index] != 0)
        return &pieces_[placeOf_[index] - 1];
    if (index >= placeOf_.size())
        placeOf_.resize(std::max(index + 1, placeOf_.size() * 2), 0);
    size_t place = 0;
    if (pieces_.size() < mostPieces_) {
        TPiece piece;
        piece.Bytes = TXbDBFBlock("TXbDBFRecordPieces", kPieceBytes);
        pieces_.push_back(std::move(piece));
        place = pieces_.size() - 1;
    } else {
        place = nextToGo_;
        nextToGo_ = (nextToGo_ + 1) % pieces_.size();
        if (pieces_[place].Number >= 0)
            placeOf_[static_cast<size_t>(pieces_[place].Number)] = 0;
    }
    TPiece& piece = pieces_[place];
    // Marked unheld before the read, so a failed read leaves no number on the slot; Clear and slot
    // reuse skip it.
    piece.Number = -1;
    // Piece n covers bytes n * 4096 up to (n + 1) * 4096; e.g. piece 3 starts at byte 12288.
    const int64_t at = number * kPieceBytes;
    const int64_t got = stream.SeekTo(at, 0) == at ? stream.ReadBlock(piece.Bytes.Data(), kPieceBytes) : -1;
    if (got < 0)
        return nullptr;
    piece.Number = number;
    piece.Filled = static_cast<int>(got);
    placeOf_[index] = static_cast<uint32_t>(place + 1);
    return &piece;
}

int64_t TXbDBFRecordPieces::Read(TProxyStream& stream, int64_t offset, uint8_t* out, int64_t count)
{
    if (stream.Changes() != streamChanges_) {
        Clear();
        streamChanges_ = stream.Changes();
    }
    int64_t done = 0;
    while (done < count) {
        const int64_t at = offset + done;
        const TPiece* piece = PieceAt(stream, at / kPieceBytes);
        if (piece == nullptr)
            return done > 0 ? done : -1;
        const int within = static_cast<int>(at % kPieceBytes);
        // An offset at or past the filled bytes of a short piece has nothing more to copy.
        if (within >= piece->Filled)
            break;  // the end of the storage
        const int64_t n = std::min<int64_t>(count - done, piece->Filled - within);
        std::memcpy(out + done, piece->Bytes.Data() + within, static_cast<size_t>(n));
        done += n;
        // A partly filled piece ends the storage, so no later piece is asked for.
        if (piece->Filled < kPieceBytes)
            break;
    }
    return done;
}
