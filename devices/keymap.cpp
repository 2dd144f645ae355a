// KMAP loading (every offset checked against the file before it becomes an address), the active
// map, and the translation of a make through its rules and dead keys.
#include "devices/keymap.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "devices/keyboard.h"
#include "devices/keyboard_internal.h"
#include "graphics/byte_reader.h"
#include "text_images/file_bytes.h"

namespace {

constexpr uint32_t kHeaderSize = 64;
// A map is a few kilobytes; anything near this size is not one.
constexpr uint64_t kKeyMapMaxBytes = 1u << 20;
constexpr uint32_t kRuleSize = 20;
constexpr uint32_t kDeadKeySize = 28;

// Modifiers and lock keys never give a character, and do not end a pending dead key.
constexpr uint8_t kIgnored[] = {0x36, 0x2A, 0x1D, 0x38, 0xB7, 0x46, 0x45,
                                0x3A, 0xD2, 0x9D, 0xB8, 0xDB, 0xDC, 0xDD};

struct ActiveMap {
    KeyMap map;
    uint8_t header[kHeaderSize];
    const KeyMapDeadKey* pending;
    bool active;
};
ActiveMap gActive{};

bool Inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

uint32_t Entries(int32_t count) { return count > 0 ? static_cast<uint32_t>(count) : 0; }

size_t AlignUp(size_t n) { return (n + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1); }

// A rule's pair list must lie in the file; a rule with no pairs is not a KMAP rule.
bool ReadRule(ByteReader* r, const uint8_t* image, uint32_t size, KeyMapRule* rule) {
    rule->mask = r->U32();
    rule->exclude = r->U32();
    rule->parity = r->U32();
    rule->pairCount = r->U32();
    const uint32_t pairsOffset = r->U32();
    if (r->failed || rule->pairCount == 0 || !Inside(pairsOffset, 2ull * rule->pairCount, size)) return false;
    rule->pairs = image + pairsOffset;
    return true;
}

struct RuleTable {
    uint32_t offset;
    uint32_t count;
    const KeyMapRule* rules;
};

// A dead key's sub-rules must be whole consecutive entries of one of the rule tables, the
// only rules whose pair lists the loader has checked.
bool FindRules(const RuleTable* tables, int tableCount, uint32_t offset, uint32_t count,
               const KeyMapRule** out) {
    if (count == 0) {
        *out = nullptr;
        return true;
    }
    for (int i = 0; i < tableCount; ++i) {
        const RuleTable& t = tables[i];
        if (t.count == 0 || offset < t.offset || (offset - t.offset) % kRuleSize != 0) continue;
        const uint32_t first = (offset - t.offset) / kRuleSize;
        if (first >= t.count || count > t.count - first) continue;
        *out = t.rules + first;
        return true;
    }
    return false;
}

// Builds the map in one block: the record, the decoded rule and dead-key tables, then a copy of
// the image. Null for anything malformed or when memory runs out.
KeyMap* LoadImage(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size < kHeaderSize || size > std::numeric_limits<uint32_t>::max()) return nullptr;
    const uint32_t fileSize = static_cast<uint32_t>(size);
    ByteReader r(bytes, size);
    char magic[4];
    r.Bytes(magic, 4);
    const uint32_t dataSize = r.U32();
    const uint32_t dataOffset = r.U32();
    const int32_t deadKeyCount = r.I32();
    const uint32_t deadKeysOffset = r.U32();
    const int32_t subRuleCount = r.I32();
    const uint32_t subRulesOffset = r.U32();
    const int32_t ruleCount = r.I32();
    const uint32_t rulesOffset = r.U32();
    if (r.failed || std::memcmp(magic, "KMAP", 4) != 0 || dataSize != fileSize - kHeaderSize) return nullptr;
    if (!Inside(dataOffset, dataSize, fileSize)) return nullptr;

    const uint32_t nDead = Entries(deadKeyCount), nSub = Entries(subRuleCount), nRules = Entries(ruleCount);
    const auto tableFits = [&](uint32_t offset, uint32_t n, uint32_t entry) {
        return n == 0 || (offset != 0 && Inside(offset, static_cast<uint64_t>(n) * entry, fileSize));
    };
    if (!tableFits(deadKeysOffset, nDead, kDeadKeySize) || !tableFits(subRulesOffset, nSub, kRuleSize) ||
        !tableFits(rulesOffset, nRules, kRuleSize))
        return nullptr;

    // The counts are bounded by the file size now, so none of these sums can overflow.
    const size_t rulesAt = AlignUp(sizeof(KeyMap));
    const size_t subRulesAt = AlignUp(rulesAt + nRules * sizeof(KeyMapRule));
    const size_t deadKeysAt = AlignUp(subRulesAt + nSub * sizeof(KeyMapRule));
    const size_t imageAt = AlignUp(deadKeysAt + nDead * sizeof(KeyMapDeadKey));
    uint8_t* block = static_cast<uint8_t*>(std::malloc(imageAt + size));
    if (block == nullptr) return nullptr;
    KeyMap* map = new (block) KeyMap{};
    KeyMapRule* rules = reinterpret_cast<KeyMapRule*>(block + rulesAt);
    KeyMapRule* subRules = reinterpret_cast<KeyMapRule*>(block + subRulesAt);
    KeyMapDeadKey* deadKeys = reinterpret_cast<KeyMapDeadKey*>(block + deadKeysAt);
    uint8_t* image = block + imageAt;
    std::memcpy(image, bytes, size);

    bool ok = true;
    if (nRules != 0) r.Seek(rulesOffset);
    for (uint32_t i = 0; ok && i < nRules; ++i) ok = ReadRule(&r, image, fileSize, new (&rules[i]) KeyMapRule{});
    if (nSub != 0) r.Seek(subRulesOffset);
    for (uint32_t i = 0; ok && i < nSub; ++i) ok = ReadRule(&r, image, fileSize, new (&subRules[i]) KeyMapRule{});
    const RuleTable tables[] = {{subRulesOffset, nSub, subRules}, {rulesOffset, nRules, rules}};
    if (nDead != 0) r.Seek(deadKeysOffset);
    for (uint32_t i = 0; ok && i < nDead; ++i) {
        KeyMapDeadKey* d = new (&deadKeys[i]) KeyMapDeadKey{};
        d->fileOffset = static_cast<uint32_t>(r.pos);
        d->mask = r.U32();
        d->exclude = r.U32();
        d->parity = r.U32();
        d->subRuleCount = r.U32();
        const uint32_t firstSubRule = r.U32();
        r.Skip(4);
        d->deadChar = r.U8();
        d->deadCode = r.U8();
        r.Skip(2);
        ok = !r.failed && FindRules(tables, 2, firstSubRule, d->subRuleCount, &d->subRules);
    }
    if (!ok) {
        std::free(block);
        return nullptr;
    }

    std::memcpy(map->magic, magic, 4);
    map->dataSize = dataSize;
    map->data = image + dataOffset;
    map->deadKeyCount = deadKeyCount;
    map->deadKeys = nDead != 0 ? deadKeys : nullptr;
    map->subRuleCount = subRuleCount;
    map->subRules = nSub != 0 ? subRules : nullptr;
    map->ruleCount = ruleCount;
    map->rules = nRules != 0 ? rules : nullptr;
    map->image = image;
    map->imageSize = fileSize;
    return map;
}

bool Applies(uint32_t mask, uint32_t exclude, uint32_t parity, uint32_t flags) {
    return (flags & exclude) == 0 && ((parity + static_cast<uint32_t>(std::popcount(flags & mask))) & 1u) != 0;
}

// The first pair of the first rule that holds for flags and gives a character for code.
uint8_t CharFromRules(const KeyMapRule* rules, uint32_t count, uint8_t code, uint32_t flags) {
    for (uint32_t i = 0; i < count; ++i) {
        const KeyMapRule& rule = rules[i];
        if (!Applies(rule.mask, rule.exclude, rule.parity, flags)) continue;
        for (uint32_t p = 0; p < rule.pairCount; ++p)
            if (rule.pairs[2 * p] == code && rule.pairs[2 * p + 1] != 0) return rule.pairs[2 * p + 1];
    }
    return 0;
}

// A dead key's composition: the first pair for code in a holding sub-rule decides, and one
// whose character is 0 composes to nothing (the dead key is then simply swallowed with the key).
bool ComposeFromSubRules(const KeyMapDeadKey& dead, uint8_t code, uint32_t flags, uint8_t* ch) {
    for (uint32_t i = 0; i < dead.subRuleCount; ++i) {
        const KeyMapRule& rule = dead.subRules[i];
        if (!Applies(rule.mask, rule.exclude, rule.parity, flags)) continue;
        for (uint32_t p = 0; p < rule.pairCount; ++p) {
            if (rule.pairs[2 * p] == code) {
                *ch = rule.pairs[2 * p + 1];
                return true;
            }
        }
    }
    return false;
}

const KeyMapDeadKey* DeadKeyFor(uint8_t code, uint32_t flags) {
    const KeyMap& m = gActive.map;
    for (uint32_t i = 0; i < Entries(m.deadKeyCount); ++i) {
        const KeyMapDeadKey& d = m.deadKeys[i];
        if (d.deadCode == code && Applies(d.mask, d.exclude, d.parity, flags)) return &d;
    }
    return nullptr;
}

void TranslatePlain(uint8_t code, uint32_t flags) {
    const uint8_t ch = CharFromRules(gActive.map.rules, Entries(gActive.map.ruleCount), code, flags);
    if (ch != 0)
        QueueKeyChar(ch, flags);
    else
        gActive.pending = DeadKeyFor(code, flags);
}

void Deactivate() {
    ClearKeyChars();
    gActive.active = false;
    gActive.pending = nullptr;
}

}  // namespace

void TranslateKeyMake(uint8_t code, uint32_t flags) {
    if (!gActive.active) return;
    for (uint8_t ignored : kIgnored)
        if (ignored == code) return;
    const KeyMapDeadKey* dead = gActive.pending;
    if (dead == nullptr) {
        TranslatePlain(code, flags);
        return;
    }
    gActive.pending = nullptr;
    uint8_t composed = 0;
    if (ComposeFromSubRules(*dead, code, flags, &composed)) {
        if (composed != 0) QueueKeyChar(composed, flags);
        return;
    }
    QueueKeyChar(dead->deadChar, flags);
    if (const KeyMapDeadKey* second = DeadKeyFor(code, flags)) {
        QueueKeyChar(second->deadChar, flags);
        return;
    }
    TranslatePlain(code, flags);
}

bool KeyMapIsActive() { return gActive.active; }

void ResetActiveKeyMap() { gActive = ActiveMap{}; }

int ReadKeyMapFile(KeyMap** map, const char* fileName) {
    if (map == nullptr || fileName == nullptr) return 0;
    WholeFile bytes;
    if (!ReadWholeFile(fileName, &bytes, kKeyMapMaxBytes) || bytes.size() < kHeaderSize) return 0;
    ByteReader r(bytes.data(), kHeaderSize);
    r.Skip(4);
    if (std::memcmp(bytes.data(), "KMAP", 4) != 0 || r.U32() != static_cast<uint32_t>(bytes.size()) - kHeaderSize)
        return 0;
    KeyMap* loaded = LoadImage(bytes.data(), bytes.size());
    if (loaded == nullptr) return 0;
    *map = loaded;
    return 1;
}

int ReadKeyMapMemory(KeyMap** map, const void* data, int size) {
    if (map == nullptr || size < 0) return 0;
    KeyMap* loaded = LoadImage(static_cast<const uint8_t*>(data), static_cast<size_t>(size));
    if (loaded == nullptr) return 0;
    *map = loaded;
    return 1;
}

void FreeKeyMap(KeyMap* map) {
    if (map == nullptr) return;
    if (gActive.active && gActive.map.image == map->image) Deactivate();
    std::free(map);
}

int SelectKeyMap(KeyMap* map) {
    Deactivate();
    if (map == nullptr) return 0;
    gActive.map = *map;
    std::memcpy(gActive.header, map->image, kHeaderSize);
    gActive.active = true;
    return 1;
}

void GetSelectedKeyMap(void* header) {
    if (header == nullptr) return;
    uint8_t* out = static_cast<uint8_t*>(header);
    std::memcpy(out, gActive.header, kHeaderSize);
    PutU32(out + 48, gActive.pending != nullptr ? gActive.pending->fileOffset : 0);
    PutU32(out + 52, gActive.active ? 1 : 0);
}

void DeselectKeyMap() { Deactivate(); }
