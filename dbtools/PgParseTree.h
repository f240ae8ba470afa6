#pragma once

// The tree the server's parser (libpg_query) makes of a statement, as JSON (zero values and
// false flags left out), read without a throw where a node lacks a member.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tavix::pgscript {

using json = nlohmann::json;

const json& EmptyObject();

const json* Member(const json& j, const char* key);

const json& Object(const json& j, const char* key);

const json& Array(const json& j, const char* key);

std::string Text(const json& j, const char* key);

long long Number(const json& j, const char* key, long long fallback = 0);

bool Flag(const json& j, const char* key);

// A node is an object of one member: its kind and its fields.
std::string_view KindOf(const json& node);

const json& Body(const json& node);

// A list of String nodes: their values.
std::vector<std::string> Strings(const json& list);

// The byte offset of the `position`th character (1-based) of UTF-8 `text`.
std::size_t ByteOfCharacter(const std::string& text, int position);

// The kind of the one statement of a parse tree in JSON, or empty when the tree holds
// another number of statements.
std::string_view SoleStatementKind(std::string_view tree);

}  // namespace tavix::pgscript
