/// <reference types="vitest/config" />
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";
import type { Reporter } from "vitest/reporters";

// Under CI (CI=true) every test must run: a skipped or to-do test fails the
// run, named with the reason it gave.
const testsNotRunFailUnderCi: Reporter = {
  onTestRunEnd(testModules) {
    const notRun = testModules
      .flatMap((module) => [...module.children.allTests()])
      .filter((test) => test.result().state === "skipped");
    for (const test of notRun) {
      const result = test.result();
      const how = test.options.mode === "todo" ? "to do" : "skipped";
      const note = result.state === "skipped" && result.note ? `: ${result.note}` : "";
      console.error(`FAIL ${test.fullName} did not run (${how}${note})`);
    }
    if (notRun.length > 0) {
      console.error(`${notRun.length} test(s) did not run; under CI every test must run.`);
      process.exitCode = 1;
    }
  },
};

// VITE_SITE_BASE_URL (read from the environment at build time) sets the
// network's web site address; see src/config.ts for the default.
export default defineConfig({
  plugins: [react()],
  base: "/",
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  // The page runs in WebKitGTK 2.50 (Safari 18 level) and, in its tests, in a
  // current chromium: no older engines to write prefixes and fallbacks for.
  build: { outDir: "dist", emptyOutDir: true, sourcemap: false, target: ["chrome120", "safari18"] },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/test/setup.ts"],
    restoreMocks: true,
    reporters: process.env.CI === "true" ? ["default", testsNotRunFailUnderCi] : ["default"],
  },
});
