#pragma once
// Seeds of the network's fuzz entry (netfuzz.cpp), each beginning with the
// byte that chooses its target: the raw peer's streams of every frame kind,
// the login exchanges played through, and record texts.

#include <QByteArray>
#include <vector>

namespace NetFuzz {

std::vector<QByteArray> seeds();

} // namespace NetFuzz
