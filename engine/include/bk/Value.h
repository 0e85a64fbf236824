#pragma once
// Value: the engine's dynamic value (null, boolean, number, text, array, dictionary),
// what property lists read into.
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace bk {

class Value;
using ValueVector = std::vector<Value>;
using ValueMap = std::map<std::string, Value>;

class Value {
public:
    enum class Type { Null, Boolean, Number, Text, Array, Dictionary };

    Value() = default;
    Value(bool b) : data_(b) {}
    Value(int n) : data_(static_cast<double>(n)) {}
    Value(double n) : data_(n) {}
    Value(float n) : data_(static_cast<double>(n)) {}
    Value(const char* s) : data_(std::string(s)) {}
    Value(std::string s) : data_(std::move(s)) {}
    Value(ValueVector v) : data_(std::move(v)) {}
    Value(ValueMap m) : data_(std::move(m)) {}

    Type type() const { return static_cast<Type>(data_.index()); }
    bool isNull() const { return type() == Type::Null; }

    // Conversions never fail: a value of another type reads as the given fallback,
    // except that numbers, booleans and numeric texts convert into each other.
    bool asBool(bool fallback = false) const;
    double asDouble(double fallback = 0.0) const;
    float asFloat(float fallback = 0.0f) const { return static_cast<float>(asDouble(fallback)); }
    int asInt(int fallback = 0) const;
    std::string asString(const std::string& fallback = {}) const;

    // Empty containers when the value is not of that type.
    const ValueVector& asArray() const;
    const ValueMap& asMap() const;
    ValueVector* array() { return std::get_if<ValueVector>(&data_); }
    ValueMap* map() { return std::get_if<ValueMap>(&data_); }
    const ValueVector* array() const { return std::get_if<ValueVector>(&data_); }
    const ValueMap* map() const { return std::get_if<ValueMap>(&data_); }

    // Dictionary lookup; a null value when absent or not a dictionary.
    const Value& operator[](const std::string& key) const;

    bool operator==(const Value& other) const { return data_ == other.data_; }
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    std::variant<std::monostate, bool, double, std::string, ValueVector, ValueMap> data_;
};

}  // namespace bk
