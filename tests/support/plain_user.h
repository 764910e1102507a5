#pragma once
// Runs a part of a test as a plain user in a forked child, for what the superuser's rights would hide: a
// file the superuser owns and nobody else may open. The plain user is the test's own when it does not run
// as the superuser, else "nobody".
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/types.h>

namespace tandivo::test {

struct PlainUser {
    uid_t uid = 0;
    gid_t gid = 0;
};

// The plain user, or nothing when the test runs as the superuser and there is no "nobody" to become.
std::optional<PlainUser> plainUser();

// Gives path and everything under it to user.
void giveTo(const PlainUser& user, const std::filesystem::path& path);

// Makes file the superuser's with no permissions (no permissions only, when the test is not the superuser):
// a file the plain user cannot open at all.
void makeUnusable(const std::filesystem::path& file);

// Runs body in a forked child as user and answers whether it answered true. body must not report through
// gtest (the child's failures would stay in the child): it answers false instead.
bool runAs(const PlainUser& user, const std::function<bool()>& body);

}  // namespace tandivo::test
