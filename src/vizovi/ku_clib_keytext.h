// Key texts of ku_kdmkey_load: raw, reversed, hexadecimal and base64 input
// decoded into plain key bytes.  Private to the library; the fuzz targets
// and tests reach it through vizovi_internal_for_tests.
#ifndef KU_CLIB_KEYTEXT_H
#define KU_CLIB_KEYTEXT_H

#include <cstddef>
#include <cstdint>

// Room a decoder needs: base64 produces up to 258 bytes before its length
// is checked against the 256 a key may hold.
inline constexpr size_t ku_keytext_room = 258;

// Decodes `size` bytes of `value` in encoding `code` (1 to 5, the low four
// bits of the load flags) into `key` (ku_keytext_room bytes) and its
// length into *length.  A base64 text is compacted in `value` itself.
// Returns KU_OK, KU_ERROR_PARAMETER (unknown code, missing value, a
// character outside the encoding, misplaced padding, incomplete groups),
// KU_ERROR_PROGRAM (input too long) or KU_ERROR_BUFFER_TOLARGE (base64
// decoding to more than 256 bytes); *length is 0 then.  `key` may hold
// key bytes on any return: the caller wipes it.
int ku_keytext_decode(int code, char *value, int size, uint8_t *key, uint32_t *length);

// Test seam: when set, called as ku_kdmkey_load releases the storage that
// held the key (request record and decoding room), after wiping it, with
// that storage.
extern void (*ku_kdmkey_released_hook)(const void *storage, size_t size);

#endif
