#!/usr/bin/env bash
echo "shell tests: not yet"
