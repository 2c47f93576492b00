#!/usr/bin/env bash
# Runs a command as on a Simplified-Chinese desktop: LANG=zh_CN.UTF-8, LANGUAGE=zh_CN:zh and no
# LC_ variable above them. Ends with 77 (a skip for ctest) where the locale is not generated
# (scripts/add-locale zh_CN.UTF-8) or the C library's Chinese messages are not installed
# (libc-l10n): the run would prove nothing there.
#   in-zh-session.sh COMMAND [ARG...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARG...]" >&2; exit 2; }
unset LC_ALL LC_MESSAGES LC_CTYPE
export LANG=zh_CN.UTF-8 LANGUAGE=zh_CN:zh
if ! locale -a 2>/dev/null | grep -qx 'zh_CN.utf8'; then
  echo "SKIPPED: no zh_CN.UTF-8 locale here (scripts/add-locale zh_CN.UTF-8)"
  exit 77
fi
# The C library's text for ENOENT in Chinese, as a program of this session meets it.
said=$(cat /nonexistent-zorvane-check 2>&1 || true)
if [[ $said != *没有那个文件或目录* ]]; then
  echo "SKIPPED: the C library's zh_CN messages are not installed (libc-l10n)"
  exit 77
fi
exec "$@"
