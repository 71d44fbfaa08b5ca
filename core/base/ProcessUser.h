#pragma once

#include <QString>

// The account the program runs as (its effective user), upper-cased in ASCII (a to z only): the
// name the rights file and the user presence log know a user by. Not taken from the environment,
// which any caller sets as it likes and services and "su -c" leave empty; an account without a
// name is known by its number.
QString ProcessUserName();
