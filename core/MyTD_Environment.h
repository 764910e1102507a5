#pragma once
// The build's environment: the root node of the cloud tree, the first folder of every stored file, the
// prefix of the local store's file and of the news push topics. Each environment keeps its own data.
namespace tandivo {

inline constexpr const char* kEnvironmentRootName = "test_marsek";

}  // namespace tandivo
