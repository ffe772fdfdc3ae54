#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SCSS measured: scanner throughput against HTML's, and varnel against the
# peers, on real style sheets (Release build; see bench/style_sheets.sh):
#   bash bench/scss.sh
exec bash "$(dirname "$0")/style_sheets.sh" scss "$@"
