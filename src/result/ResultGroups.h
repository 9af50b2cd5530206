// The groups (GROUP_NAME) of a result's PCs, for the result view's filter by
// department.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class RstFile;

// The distinct GROUP_NAMEs of "#USERINFO", in the order of their first PC.
std::vector<std::string> resultGroups(const RstFile& rst);

// For each "#SWLIST" row: whether a PC of `group` has an installation of it
// (history rows not marked deleted).
std::vector<char> programsOfGroup(const RstFile& rst, std::string_view group);
