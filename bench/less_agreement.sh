#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Less scanner against postcss-less on real files (not in CI):
#   bash bench/less_agreement.sh [--diff FILE] [--show N] [FILE|FOLDER...]
# See bench/style_sheet_agreement.sh.
exec bash "$(dirname "$0")/style_sheet_agreement.sh" less "$@"
