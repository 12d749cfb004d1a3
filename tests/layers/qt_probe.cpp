// Must not compile: the logic's targets see no Qt.
#include <QString>

int main() {
    return QString().size();
}
