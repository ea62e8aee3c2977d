#!/bin/sh
# Stands in for the desktop's URL handler in the host tests: appends its one argument to $KESTRUN_OPENED_URLS.
printf '%s\n' "$1" >> "$KESTRUN_OPENED_URLS"
