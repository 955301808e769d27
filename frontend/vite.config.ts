/// <reference types="vitest/config" />
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";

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
  },
});
