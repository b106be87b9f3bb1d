#pragma once
// How the tree sorters of an index build choose their buckets: by the first key byte
// (httsDefault), or by that many bits of a code of at most MaxBitsInHashCode bits taken from
// the first bytes of the stored key (under a collation or a caller's comparison: one bucket).

enum class TXbHashTypeForTreeSorters { httsDefault, htts1, htts2, htts4, htts8, htts16 };
enum class TXbMaxBitsInHashCode { mbhc8, mbhc16, mbhc24, mbhc32 };
