#pragma once
// A structured condition on the objects of one entity, compiled by the store to SQL with bound
// parameters (never by pasting values into the text). A plain value type; build it anywhere.
//
// Comparisons follow the usual reading of missing values: equal(a, null) matches rows where a is null,
// notEqual(a, v) also matches rows where a is null, and the ordering comparisons never match a null.
// beginsWith is case-sensitive. containsCaseInsensitive compares full Unicode case foldings, so letter
// case does not count but accents do ("ÉLO" finds "élodie", "elo" does not); every text contains "".
#include <string>
#include <vector>

#include "platform/store/value.h"

namespace platform::store {

class Predicate {
public:
    enum class Kind {
        Equal,
        NotEqual,
        Less,
        LessOrEqual,
        Greater,
        GreaterOrEqual,
        In,
        BeginsWith,
        ContainsCaseInsensitive,
        And,
        Or,
        Not,
    };

    static Predicate equal(std::string attribute, Value value);
    static Predicate notEqual(std::string attribute, Value value);
    static Predicate less(std::string attribute, Value value);
    static Predicate lessOrEqual(std::string attribute, Value value);
    static Predicate greater(std::string attribute, Value value);
    static Predicate greaterOrEqual(std::string attribute, Value value);
    // Matches when the attribute equals one of values; an empty list matches nothing.
    static Predicate in(std::string attribute, std::vector<Value> values);
    static Predicate beginsWith(std::string attribute, std::string prefix);
    static Predicate containsCaseInsensitive(std::string attribute, std::string text);

    friend Predicate operator&&(Predicate left, Predicate right);
    friend Predicate operator||(Predicate left, Predicate right);
    friend Predicate operator!(Predicate operand);

    Kind kind() const { return kind_; }
    // The attribute of a comparison; empty for And, Or and Not.
    const std::string& attribute() const { return attribute_; }
    // The compared value(s) of a comparison.
    const std::vector<Value>& values() const { return values_; }
    // The operands of And, Or and Not.
    const std::vector<Predicate>& operands() const { return operands_; }

private:
    Predicate(Kind kind, std::string attribute, std::vector<Value> values, std::vector<Predicate> operands);
    static Predicate join(Kind kind, Predicate left, Predicate right);

    Kind kind_;
    std::string attribute_;
    std::vector<Value> values_;
    std::vector<Predicate> operands_;
};

}  // namespace platform::store
