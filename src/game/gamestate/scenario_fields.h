// The record fields of the scenario keyword files, shared by the reader and the export:
// keyword, place in the record, width, and how many entries (arrays start at entry 1).
#pragma once
#include <cstddef>
#include <cstdint>

enum class FieldType : uint8_t { u8, i16, i32, f32, name, bit };

struct ScenarioField {
    const char* key;
    size_t offset;
    FieldType type;
    int count;       // entries 1..count of an array; 1 for a scalar
    int size_or_bit; // name: characters kept; bit: the bit number
};

// In the order the export writes them.
extern const ScenarioField planet_fields[];
extern const int planet_field_count;
extern const ScenarioField building_fields[];
extern const int building_field_count;
extern const ScenarioField fleet_fields[];
extern const int fleet_field_count;
extern const ScenarioField design_fields[];
extern const int design_field_count;
extern const ScenarioField spy_fields[];
extern const int spy_field_count;
extern const ScenarioField relation_fields[]; // in the export's order
extern const int relation_field_count;

// Reads or writes one entry of a field (ints keep their low-order bits; bits their lowest).
void set_field_int(void* record, const ScenarioField& f, int index, int32_t v);
void set_field_float(void* record, const ScenarioField& f, int index, float v);
int32_t field_int(const void* record, const ScenarioField& f, int index);
float field_float(const void* record, const ScenarioField& f, int index);
