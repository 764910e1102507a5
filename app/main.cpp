#include <cstdio>

int main() {
    std::printf("tandivo\n");
    return 0;
}
