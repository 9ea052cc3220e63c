// The temporary home folder of this test run, and the saves folder SDL makes inside it.
#pragma once

#include <string>

const std::string &private_home();
std::string private_preference_folder();
