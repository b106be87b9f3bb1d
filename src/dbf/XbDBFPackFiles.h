#pragma once
// The files a pack of a disk table makes beside it, named after the table file ("notes.dbf"):
//   "notes.dbf.XBT.tmp"  the packed table, renamed over the table file when it is complete;
//   "notes.dbf.XBM.tmp"  the packed memo file, renamed over the memo file;
//   "notes.dbf.XBK.tmp"  the old memo file, moved aside while the packed one takes its place and
//                        removed once the packed table stands.
// The pack makes the packed files only where no file of their name is, and holds them open until
// they are renamed or removed; the old memo file is held open by the table all the while. So a
// file of these names that nobody holds open was left by a pack that was stopped on its way (a
// killed program). The next open of the table settles it (XbSettleStoppedPack); the next pack
// removes packed files a stopped pack left, and is refused while an old memo file waits.
// Temporary files of other programs, or of other tables, are never touched.

#include <string>

enum class TXbPackFile { Table, Memo, OldMemo };

std::string XbPackFileName(const std::string& tableFile, TXbPackFile file);

// Settles what a stopped pack of the table left, unless anybody holds a file of it open (a pack
// is under way). An old memo file moved aside goes back over `memoFile` while the packed table
// still waits (the table file is the old one), and is removed once the packed table is gone (it
// took the table file's place, beside the packed memo file); then the packed files go. Whether
// nothing of a stopped pack is left.
bool XbSettleStoppedPack(const std::string& tableFile, const std::string& memoFile) noexcept;
