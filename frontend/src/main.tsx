import { createRoot } from "react-dom/client";
import { LauncherApp } from "./app/LauncherApp";
import { watchMotion } from "./chrome/motion";
import { showWallpapers } from "./home/wallpaper";
import { drawsWithoutGpu } from "./shell";
import "./styles/global.css";

watchMotion({ softwareRendering: drawsWithoutGpu() });
showWallpapers();
createRoot(document.getElementById("root")!).render(<LauncherApp />);
