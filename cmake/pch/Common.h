// Headers that most units include, compiled once per library instead of once per unit
// (vantor_precompile in cmake/Vantor.cmake). Only headers that change with the system's packages
// belong here: a project header would rebuild every library whenever it changed.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
